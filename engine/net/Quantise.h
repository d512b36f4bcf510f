#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::net {

// Poses on the wire. A position is three signed 16-bit steps of 1/64 unit (about 1.6 cm in
// a world measured in metres), so it covers -512 to +512 on each axis and is clamped beyond;
// a rotation is "smallest three": the largest component is dropped (2 bits say which) and
// the other three, each within ±1/√2, take 10 bits, so 32 bits in all and an angle error
// under 0.2°. A pose is thus 10 bytes.
struct Quantise {
    static constexpr float kPositionStep = 1.0f / 64.0f;
    static constexpr float kPositionLimit = 32767 * kPositionStep;

    static int16_t PositionAxis(float v);
    static float PositionAxis(int16_t steps);
    static uint32_t Rotation(const glm::quat& q);
    static glm::quat Rotation(uint32_t packed);
};

}  // namespace engine::net
