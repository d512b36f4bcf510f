#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine::ui {

// How a canvas maps its local units to screen pixels.
class ScreenScaler : public Component {
public:
    enum class Mode { ConstantPixels, WithScreenSize };

    Mode mode = Mode::ConstantPixels;
    float scaleFactor = 1.0f;                      // ConstantPixels
    glm::vec2 referenceResolution{800.0f, 600.0f}; // WithScreenSize
    // 0 follows the width, 1 the height, between blends them (logarithmically).
    float matchWidthOrHeight = 0.0f;

    bool ScalesWithScreenSize() const { return mode == Mode::WithScreenSize; }
    // The factor for a screen of this size; bad settings fall back to 1 (logged).
    float FactorFor(glm::vec2 screen) const;
};

}  // namespace engine::ui
