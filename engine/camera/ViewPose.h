#pragma once
// What a virtual camera hands to the director each frame: where the view is, which way it
// faces and what its lens is. The director mixes two of these during a transition and writes
// the result onto the main camera.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Fields.h"

namespace engine::camera {

struct Lens {
    float verticalAngle = 60;  // degrees, as Camera::verticalAngle
    float nearDistance = 0.3f;
    float farDistance = 1000;
};
ENGINE_FIELDS(Lens, verticalAngle, nearDistance, farDistance);

struct ViewPose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    Lens lens;

    // `weight` 0 is `from`, 1 is `to`; the rotation takes the shorter way round.
    static ViewPose Mix(const ViewPose& from, const ViewPose& to, float weight);
};

// The rotation that turns +Z (forward) onto `direction` with `up` kept upward. Looking straight
// along `up` has no upright answer: the forward axis is turned onto it the shortest way from
// +Z instead. A zero direction gives no turn.
glm::quat FacingRotation(const glm::vec3& direction, const glm::vec3& up = glm::vec3(0, 1, 0));

// Moves `current` towards `wanted` so that all but 1% of the gap closes in `seconds`
// (frame-rate independent); zero or less seconds jumps there at once.
glm::vec3 Approach(const glm::vec3& current, const glm::vec3& wanted, float seconds, float dt);

}  // namespace engine::camera
