/*
 * Guards an image's fill amount and reports its sprite's size as the ideal size.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine::ui {

void Image::SetFillAmount(float amount) {
    // std::clamp would let NaN through; infinity is refused here too.
    if (!std::isfinite(amount)) {
        Log::Warning("An image's fill amount that is not a number was refused", this);
        return;
    }
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

glm::vec2 Image::IdealSize(float) const {
    if (!sprite) return {0, 0};
    return {sprite->rect().width, sprite->rect().height};
}

}  // namespace engine::ui
