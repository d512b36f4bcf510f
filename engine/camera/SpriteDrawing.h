#pragma once
// Draws a sprite on the 2D stage at its object, tinted by a colour. Higher orders draw over
// lower ones; mirroring flips the picture without touching the object's scale.

#include <cstdint>

#include "engine/camera/Material.h"
#include "engine/core/Component.h"
#include "engine/graphics/Color.h"
#include "engine/graphics/Sprite.h"

namespace engine::camera {

class SpriteDrawing : public Component {
public:
    graphics::SpritePtr sprite;
    int32_t order = 0;
    bool mirrorX = false;
    bool mirrorY = false;
    MaterialPtr material;  // null: the default sprite material

    const graphics::Color& color() const { return color_; }
    void SetColor(const graphics::Color& color) { color_ = color; }

private:
    graphics::Color color_ = graphics::Color::White();
};

}  // namespace engine::camera
