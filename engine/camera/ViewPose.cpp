/*
 * Holds the stateless maths behind views: blending two of them, finding a rotation that faces a
 * direction, and easing a point towards a goal.
 */
#include "engine/camera/ViewPose.h"

#include <algorithm>
#include <cmath>

namespace engine::camera {

ViewPose ViewPose::Mix(const ViewPose& from, const ViewPose& to, float weight) {
    const float w = std::clamp(weight, 0.0f, 1.0f);
    ViewPose out;
    out.position = glm::mix(from.position, to.position, w);
    out.rotation = glm::normalize(glm::slerp(from.rotation, to.rotation, w));
    out.lens.verticalAngle = glm::mix(from.lens.verticalAngle, to.lens.verticalAngle, w);
    out.lens.nearDistance = glm::mix(from.lens.nearDistance, to.lens.nearDistance, w);
    out.lens.farDistance = glm::mix(from.lens.farDistance, to.lens.farDistance, w);
    return out;
}

glm::quat FacingRotation(const glm::vec3& direction, const glm::vec3& up) {
    const float length = glm::length(direction);
    if (!(length > 1e-6f)) return glm::quat(1, 0, 0, 0);
    const glm::vec3 forward = direction / length;
    // With forward and up parallel their cross product vanishes, and the look-at below has no side
    // axis to build on.
    if (glm::length(glm::cross(forward, up)) < 1e-4f) {
        const glm::vec3 z(0, 0, 1);
        const glm::vec3 axis = glm::cross(z, forward);
        const float sine = glm::length(axis);
        // Forward is +Z or its opposite here, so there is no axis to normalise; the opposite takes
        // a half turn about Y.
        if (sine < 1e-6f) return glm::dot(z, forward) > 0 ? glm::quat(1, 0, 0, 0) : glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
        return glm::angleAxis(std::atan2(sine, glm::dot(z, forward)), axis / sine);
    }
    // The left-handed form maps +Z (forward in this engine) onto the direction.
    return glm::quatLookAtLH(forward, up);
}

glm::vec3 Approach(const glm::vec3& current, const glm::vec3& wanted, float seconds, float dt) {
    if (seconds <= 0 || dt <= 0) return seconds <= 0 ? wanted : current;
    // With seconds 1 and dt 0.5 this is 0.1; two such steps leave 0.01, the same as one step of 1.
    const float left = std::pow(0.01f, dt / seconds);  // share of the gap still open after dt
    return wanted + (current - wanted) * left;
}

}  // namespace engine::camera
