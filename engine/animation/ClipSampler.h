#pragma once
// Reading clips: a joint's pose at any time, and a curve's value between its keys.

#include <span>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/ClipData.h"

namespace engine::animation {

// A joint's local pose relative to its parent joint.
struct JointPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1.0f};
};

class ClipSampler {
public:
    // The clip's own time for a playback time: wrapped into [0, duration) when looping,
    // held inside [0, duration] otherwise.
    static float ClipTime(const Clip& clip, float time, bool loop);

    // The curve's value at `time` (clip seconds). Before the first key and after the last the
    // end keys hold. Rotations come back as (x, y, z, w) of a unit quaternion. A curve
    // without keys reads as zero; callers skip those.
    static glm::vec4 Value(const Curve& curve, float time);

    // The whole pose at `time`: joints the clip does not move keep the skeleton's rest pose.
    // `out` holds one entry per joint; curves naming joints outside it are ignored.
    static void Pose(const Skeleton& skeleton, const Clip& clip, float time, bool loop, std::span<JointPose> out);

    // The rest pose of every joint.
    static void RestPose(const Skeleton& skeleton, std::span<JointPose> out);

    // Spherical interpolation of unit quaternions along the shorter arc. Neighbouring keys
    // are close together, where a corrected normalised lerp matches the exact arc to within
    // 1e-5 rad at a fraction of its cost; wide gaps take the exact form.
    static glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
};

inline glm::quat ToQuat(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }

}  // namespace engine::animation
