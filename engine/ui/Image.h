#pragma once

#include <glm/glm.hpp>

#include "engine/graphics/Sprite.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

// A sprite drawn in its rectangle: whole, nine-sliced (borders keep their size) or filled
// part way (a progress bar, a radial timer). No sprite draws a plain tinted rectangle.
class Image : public UiGraphic {
public:
    enum class Kind { Simple, Sliced, Filled };
    enum class Fill { Horizontal, Vertical, Radial };

    graphics::SpritePtr sprite;
    Kind kind = Kind::Simple;
    Fill fill = Fill::Horizontal;
    int fillOrigin = 0;            // 0 left/bottom/right-going, 1 the other end
    glm::vec4 sliceBorder{0.0f};   // left, bottom, right, top, in sprite pixels
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);  // clamped to 0..1; NaN is refused
    glm::vec2 IdealSize(float widthLimit) const override;

private:
    float fillAmount_ = 1.0f;
};

}  // namespace engine::ui
