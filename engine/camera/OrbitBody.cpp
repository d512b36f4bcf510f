/*
 * Each frame, Place advances both axis values, moves a remembered point toward the anchor and adds
 * the offset OffsetAt derives from those values. ViewObstacles then has the last word on the
 * position. The remembered point carries over between calls, so its lag builds on the previous
 * frame's result.
 */
#include "engine/camera/OrbitBody.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/CameraAxes.h"
#include "engine/camera/ViewObstacles.h"
#include "engine/core/SceneObject.h"

namespace engine::camera {

void AxisDrive::Advance(float dt) {
    if (!axis.empty() && dt > 0) {
        const float reading = CameraAxes::Value(axis);
        if (std::isfinite(reading)) value += (invert ? -reading : reading) * speed * dt;
    }
    Keep();
}

void AxisDrive::Keep() {
    if (!std::isfinite(value)) value = min;
    if (max <= min) {
        value = min;
    } else if (wrap) {
        const float span = max - min;
        // The second fmod lifts negative remainders: in -180..180, -190 gives -10, then 350, then
        // 170. The max itself comes back as min.
        value = min + std::fmod(std::fmod(value - min, span) + span, span);
    } else {
        value = std::clamp(value, min, max);
    }
}

glm::vec3 OrbitBody::OffsetAt(float heading, float tiltValue) const {
    const float t = std::clamp(tiltValue, 0.0f, 1.0f);
    const HeightBand& low = t < 0.5f ? bottom : middle;
    const HeightBand& high = t < 0.5f ? middle : top;
    // Each half of the tilt range is stretched to 0..1: tilt 0.75 gives 0.5, so the default bands
    // yield height 3.5 and radius 2.375.
    const float s = t < 0.5f ? t * 2 : (t - 0.5f) * 2;
    const float height = glm::mix(low.height, high.height, s);
    const float radius = glm::mix(low.radius, high.radius, s);
    const float a = glm::radians(heading);
    return {std::sin(a) * radius, height, -std::cos(a) * radius};
}

bool OrbitBody::Place(const Viewpoint& view, float dt, bool settle, ViewPose& pose) {
    turn.Advance(dt);
    tilt.Advance(dt);
    // The axes have already moved, so input counts even without an anchor.
    if (!view.anchor) {
        pose.position = view.transform().Position();
        return false;
    }
    const glm::vec3 anchor = view.anchor->Position();
    followed_ = settle ? anchor : Approach(followed_, anchor, catchUpSeconds, dt);
    const glm::vec3 probeFrom = followed_ + glm::vec3(0, probeHeight, 0);
    const glm::vec3 wanted = followed_ + OffsetAt(turn.value, tilt.value);
    const float radius = std::max(probeRadius, ViewObstacles::NearPlaneRadius(pose.lens));
    pose.position = ViewObstacles::ClearPoint(probeFrom, wanted, radius, obstacleLayers);
    glm::vec3 focus;
    if (view.FocusPoint(focus)) return false;
    // Aimed from the cleared position, so a view pulled in still faces the probe point.
    pose.rotation = FacingRotation(probeFrom - pose.position);
    return true;
}

}  // namespace engine::camera
