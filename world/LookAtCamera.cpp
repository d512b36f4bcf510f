#include "world/LookAtCamera.h"

#include "engine/camera/Camera.h"
#include "engine/camera/ViewPose.h"
#include "engine/core/SceneObject.h"

namespace Tovak::Quadrel {

void LookAtCamera::OnFirstFrame() {
    if (engine::camera::Camera* main = engine::camera::Camera::Primary()) camTransform = &main->transform();
}

void LookAtCamera::OnFrame() {
    if (!camTransform) return;
    glm::vec3 direction = camTransform->Position() - transform().Position();
    if (zeroY) direction.y = 0;
    if (invert) direction = -direction;
    // Right under or at the camera there is no way to face it: the object keeps its turn.
    if (glm::length(direction) < 1e-5f) return;
    transform().SetRotation(engine::camera::FacingRotation(direction));
}

}  // namespace Tovak::Quadrel
