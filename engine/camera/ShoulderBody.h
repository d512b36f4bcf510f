#pragma once
// Follows a viewpoint's anchor from over its shoulder: the shoulder point is `shoulder` in the
// anchor's own axes (x to its right, y up, z forward), and the view sits `distance` behind
// that point along the anchor's back. A negative distance moves the view forward past the
// shoulder, which is how an aiming view zooms in. The view looks where the anchor faces
// (unless `faceAnchorForward` is off, when the viewpoint's focus aims it).
//
// The anchor's position is followed with a lag (`catchUpSeconds`); its turns are taken at once,
// so aiming stays exact. With a probe installed (ViewObstacles) the view is pulled in front of
// anything between the anchor, the shoulder point and it, at once and on every frame, so it is never
// behind a wall, however the lag or the distance changes.

#include <cstdint>

#include "engine/camera/ViewBody.h"
#include "engine/camera/Viewpoint.h"

namespace engine::camera {

class ShoulderBody : public ViewBody {
public:
    glm::vec3 shoulder{0.5f, 1.4f, 0};
    float distance = 2;
    float catchUpSeconds = 0.1f;
    bool faceAnchorForward = true;
    float probeRadius = 0.2f;   // at least; grown to keep the near plane clear
    int32_t obstacleLayers = ~0;

    // Where the shoulder point was put on the last frame.
    const glm::vec3& ShoulderPoint() const { return shoulderPoint_; }
    bool Place(const Viewpoint& view, float dt, bool settle, ViewPose& pose) override;

private:
    glm::vec3 followed_{0};
    glm::vec3 shoulderPoint_{0};
};
ENGINE_COMPONENT(ShoulderBody, shoulder, distance, catchUpSeconds, faceAnchorForward, probeRadius, obstacleLayers);

}  // namespace engine::camera
