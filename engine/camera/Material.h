#pragma once
// How something is drawn: a named shader and a colour. Shared by reference between the
// renderers that use it, so changing its colour changes them all.

#include <memory>
#include <string>

#include "engine/graphics/Color.h"

namespace engine::camera {

class Material {
public:
    explicit Material(std::string shader = "Sprites/Default", graphics::Color color = graphics::Color::White())
        : shader_(std::move(shader)), color_(color) {}

    const std::string& shader() const { return shader_; }
    const graphics::Color& color() const { return color_; }
    void SetColor(const graphics::Color& color) { color_ = color; }

private:
    std::string shader_;
    graphics::Color color_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine::camera
