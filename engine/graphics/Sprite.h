#pragma once
// A region of a texture to draw, with the point it is placed and rotated by.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/graphics/Texture.h"

namespace engine::graphics {

// Pixel rectangle, origin at the texture's top-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Pivot {
    float x = 0.5f, y = 0.5f;  // fractions of the rectangle, (0.5, 0.5) is the centre

    friend bool operator==(const Pivot&, const Pivot&) = default;
};

class Sprite {
public:
    // What the picture is called (its file name without the extension, for pictures loaded
    // from files); games compare pictures by it.
    std::string name;

    Sprite() = default;
    Sprite(std::shared_ptr<Texture> texture, Rect rect, Pivot pivot = {})
        : texture_(std::move(texture)), rect_(rect), pivot_(pivot) {}

    // The whole texture, pivot in the centre.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Pivot pivot = {}) {
        Rect whole{};
        if (texture) whole = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
        return std::make_shared<Sprite>(std::move(texture), whole, pivot);
    }
    // The whole PNG or JPEG picture in a file, named after the file.
    static Result<std::shared_ptr<Sprite>> FromImageFile(const std::filesystem::path& file);

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    const Pivot& pivot() const { return pivot_; }

private:
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    Pivot pivot_;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace engine::graphics
