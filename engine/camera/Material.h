#pragma once
// How something is drawn: a named shader, a colour, and for the 3D world a picture and the
// few settings of the shading. Shared by reference between the drawings that use it, so
// changing its colour changes them all; a drawing that wants its own takes a Copy.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/graphics/Color.h"
#include "engine/graphics/Texture.h"

namespace engine::camera {

// How a 3D surface takes light.
enum class Shading : std::uint8_t {
    Lit,          // sun (soft wrap or bands), sky/ground ambient, rim light, shadows, lightmaps
    Unlit,        // colour × vertex colour × picture, as it stands
};

class Material {
public:
    explicit Material(std::string shader = "Sprites/Default", graphics::Color color = graphics::Color::White())
        : shader_(std::move(shader)), color_(color), id_(NextId()) {}
    Material(const Material& other) : Material(other.shader_, other.color_) { CopySettings(other); }
    Material& operator=(const Material& other) {
        if (this != &other) {
            shader_ = other.shader_;
            color_ = other.color_;
            CopySettings(other);
        }
        return *this;
    }

    const std::string& shader() const { return shader_; }
    const graphics::Color& color() const { return color_; }
    void SetColor(const graphics::Color& color) { color_ = color; }

    // A new material with the same settings, for a drawing that must not change the others.
    std::shared_ptr<Material> Copy() const { return std::make_shared<Material>(*this); }

    // ---- 3D settings ----
    Shading shading = Shading::Lit;
    // Blended over what is behind it, by the colour's (and picture's) alpha; drawn after the
    // opaque surfaces, far to near.
    bool transparent = false;
    // Both sides drawn (a sheet of paper, a leaf); otherwise faces turned away are skipped.
    bool twoSided = false;
    // Multiplied with the colour and the vertex colours; none is white.
    std::shared_ptr<const graphics::Texture> texture;
    // How far the sun's light wraps round past the edge facing away (0 hard, 1 all round).
    float wrap = 0.5f;
    // Light in this many steps (0: smooth). Two or three read like a picture book.
    int bands = 0;
    // Brightening at the outline, seen against the view direction.
    float rim = 0.25f;
    graphics::Color rimColor{1.0f, 0.97f, 0.9f, 1.0f};

    // Distinct for every material made; draws are grouped by it.
    std::uint64_t id() const { return id_; }

private:
    static std::uint64_t NextId() {
        // Model files are read on workers, so materials are made off the main thread too.
        static std::atomic<std::uint64_t> next{0};
        return ++next;
    }
    void CopySettings(const Material& o) {
        shading = o.shading;
        transparent = o.transparent;
        twoSided = o.twoSided;
        texture = o.texture;
        wrap = o.wrap;
        bands = o.bands;
        rim = o.rim;
        rimColor = o.rimColor;
    }

    std::string shader_;
    graphics::Color color_;
    std::uint64_t id_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine::camera
