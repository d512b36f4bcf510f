/*
 * Extracts six inward-facing planes from a matrix and tests boxes against them.
 */
#include "engine/render/Frustum.h"

namespace engine::render {

Frustum::Frustum(const glm::mat4& m) {
    // Rows of the matrix combined (clip-space -w <= x, y, z <= w).
    const glm::vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const glm::vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const glm::vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const glm::vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
    // Each sum is one clip inequality: r3 + r0 is non-negative exactly where x >= -w.
    planes_ = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (glm::vec4& p : planes_) {
        const float len = glm::length(glm::vec3(p));
        if (len > 0) p /= len;
    }
}

bool Frustum::Touches(const assets::Bounds& box) const {
    if (box.empty) return false;
    const glm::vec3 c = box.Centre(), h = box.HalfSize();
    for (const glm::vec4& p : planes_) {
        // The box's half extent along the plane normal: with normal (1, 0, 0), w 0 and half width
        // 2, a centre at x = -3 is rejected because -3 < -2.
        const float reach = std::abs(p.x) * h.x + std::abs(p.y) * h.y + std::abs(p.z) * h.z;
        if (glm::dot(glm::vec3(p), c) + p.w < -reach) return false;
    }
    return true;
}

}  // namespace engine::render
