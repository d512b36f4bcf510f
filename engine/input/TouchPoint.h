#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace engine::input {

// One finger on the screen during one frame. Positions are screen pixels, origin at the
// bottom-left corner, y up.
struct TouchPoint {
    enum class Phase { Began, Moved, Stationary, Ended, Cancelled };

    std::int32_t id = 0;
    Phase phase = Phase::Began;
    glm::vec2 position{0.0f};
    glm::vec2 delta{0.0f};  // since the previous frame
    float deltaTime = 0.0f;
    int tapCount = 1;
};

}  // namespace engine::input
