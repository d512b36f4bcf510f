#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine::ui {

// How a canvas maps its local units to screen pixels.
class ScreenScaler : public Component {
public:
    enum class Mode { FixedPixels, FollowScreen };

    Mode mode = Mode::FixedPixels;
    float scaleFactor = 1.0f;                      // FixedPixels
    glm::vec2 designSize{800.0f, 600.0f}; // FollowScreen
    // 0 follows the width, 1 the height, between blends them (logarithmically).
    float heightShare = 0.0f;

    bool FollowsScreen() const { return mode == Mode::FollowScreen; }
    // The factor for a screen of this size; bad settings fall back to 1 (logged).
    float FactorFor(glm::vec2 screen) const;
};

}  // namespace engine::ui
