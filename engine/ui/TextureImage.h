#pragma once

#include <memory>

#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

// A texture drawn in its rectangle through a UV rectangle (fractions of the texture).
class TextureImage : public UiGraphic {
public:
    std::shared_ptr<graphics::Texture> texture;
    graphics::Rect textureArea{0, 0, 1, 1};

    glm::vec2 IdealSize(float) const override {
        if (!texture) return {0, 0};
        return {static_cast<float>(texture->width()) * textureArea.width, static_cast<float>(texture->height()) * textureArea.height};
    }
};

}  // namespace engine::ui
