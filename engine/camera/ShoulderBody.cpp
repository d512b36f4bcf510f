/*
 * Two probes run in sequence: one from above the followed anchor out to the shoulder, then one
 * from the cleared shoulder point back to the view, so the second starts where the first ended.
 */
#include "engine/camera/ShoulderBody.h"

#include <algorithm>

#include "engine/camera/ViewObstacles.h"
#include "engine/core/SceneObject.h"

namespace engine::camera {

bool ShoulderBody::Place(const Viewpoint& view, float dt, bool settle, ViewPose& pose) {
    if (!view.anchor) {
        pose.position = view.transform().Position();
        return false;
    }
    const Transform& anchor = *view.anchor;
    const glm::quat facing = anchor.Rotation();
    followed_ = settle ? anchor.Position() : Approach(followed_, anchor.Position(), catchUpSeconds, dt);
    const float radius = std::max(probeRadius, ViewObstacles::NearPlaneRadius(pose.lens));
    // The side step to the shoulder may itself run into a wall beside the anchor.
    const glm::vec3 upright = followed_ + glm::vec3(0, shoulder.y, 0);
    shoulderPoint_ = ViewObstacles::ClearPoint(upright, followed_ + facing * shoulder, radius, obstacleLayers);
    // Measured from the cleared point, so a shortened side step shifts the view too; distance 2
    // puts it at local z -2.
    const glm::vec3 wanted = shoulderPoint_ + facing * glm::vec3(0, 0, -distance);
    pose.position = ViewObstacles::ClearPoint(shoulderPoint_, wanted, radius, obstacleLayers);
    if (!faceAnchorForward) return false;
    pose.rotation = facing;
    return true;
}

}  // namespace engine::camera
