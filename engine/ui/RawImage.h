#pragma once

#include <memory>

#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

// A texture drawn in its rectangle through a UV rectangle (fractions of the texture).
class RawImage : public UiGraphic {
public:
    std::shared_ptr<graphics::Texture> texture;
    graphics::Rect uvRect{0, 0, 1, 1};

    glm::vec2 PreferredSize(float) const override {
        if (!texture) return {0, 0};
        return {static_cast<float>(texture->width()) * uvRect.width, static_cast<float>(texture->height()) * uvRect.height};
    }
};

}  // namespace engine::ui
