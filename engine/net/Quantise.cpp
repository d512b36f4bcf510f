/*
 * Packs poses for the wire and unpacks them again, each pair of overloads being the two
 * directions. Positions become clamped steps; a rotation is normalised, stripped of its largest
 * component and packed, and the reader rebuilds that component from the unit length.
 */
#include "engine/net/Quantise.h"

#include <algorithm>
#include <cmath>

namespace engine::net {

namespace {
constexpr float kComponentLimit = 0.70710678f;  // no component but the largest exceeds 1/√2
constexpr uint32_t kComponentMax = 1023;
}  // namespace

int16_t Quantise::PositionAxis(float v) {
    // Clamping first keeps the rounded count within ±32767, so the cast fits. For example 0.01 is
    // 0.64 steps, sent as 1 and read as 0.015625.
    const float steps = std::round(std::clamp(v, -kPositionLimit, kPositionLimit) / kPositionStep);
    return static_cast<int16_t>(steps);
}

float Quantise::PositionAxis(int16_t steps) { return static_cast<float>(steps) * kPositionStep; }

uint32_t Quantise::Rotation(const glm::quat& input) {
    glm::quat q = input;
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The negated test also catches NaN; such input becomes the identity.
    if (!(len > 1e-6f) || !std::isfinite(len)) q = glm::quat(1, 0, 0, 0);
    else q = glm::quat(q.w / len, q.x / len, q.y / len, q.z / len);
    const float c[4] = {q.x, q.y, q.z, q.w};
    int largest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
    // q and -q are the same rotation: make the dropped component positive.
    const float sign = c[largest] < 0 ? -1.0f : 1.0f;
    uint32_t packed = static_cast<uint32_t>(largest) << 30;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        const float v = std::clamp(c[i] * sign, -kComponentLimit, kComponentLimit);
        const float unit = (v + kComponentLimit) / (2 * kComponentLimit);
        // Zero maps to 511.5, rounds to 512 and reads back as about 0.0007.
        packed |= static_cast<uint32_t>(std::lround(unit * kComponentMax)) << shift;
        shift -= 10;
    }
    return packed;
}

glm::quat Quantise::Rotation(uint32_t packed) {
    const int largest = static_cast<int>(packed >> 30);
    float c[4];
    float sum = 0;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        const float unit = static_cast<float>((packed >> shift) & kComponentMax) / kComponentMax;
        c[i] = unit * 2 * kComponentLimit - kComponentLimit;
        sum += c[i] * c[i];
        shift -= 10;
    }
    // Rounding can push sum above 1, hence the floor before the root.
    c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
    return glm::normalize(glm::quat(c[3], c[0], c[1], c[2]));
}

}  // namespace engine::net
