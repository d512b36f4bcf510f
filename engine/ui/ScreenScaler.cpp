/*
 * Turns a screen size into the canvas's scale factor, either a fixed number or one taken from the
 * screen's ratio to the design size.
 */
#include "engine/ui/ScreenScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine::ui {

float ScreenScaler::FactorFor(glm::vec2 screen) const {
    if (mode == Mode::FixedPixels) {
        if (std::isfinite(scaleFactor) && scaleFactor > 0) return scaleFactor;
        Log::Warning("A screen scaler's factor must be above 0; 1 is used", this);
        return 1.0f;
    }
    const glm::vec2 ref = designSize;
    if (!(ref.x > 0 && ref.y > 0) || !std::isfinite(ref.x) || !std::isfinite(ref.y)) {
        Log::Warning("A screen scaler's reference resolution must be above 0; 1 is used", this);
        return 1.0f;
    }
    const float match = std::isfinite(heightShare) ? std::clamp(heightShare, 0.0f, 1.0f) : 0.0f;
    // Blending in log space keeps halving the width and doubling the height neutral.
    const float lw = std::log2(screen.x / ref.x), lh = std::log2(screen.y / ref.y);
    // With a design size of 800x600, a 1600x600 screen gives lw 1 and lh 0, so a heightShare of
    // 0.5 yields 2^0.5, about 1.41.
    return std::exp2(lw + (lh - lw) * match);
}

}  // namespace engine::ui
