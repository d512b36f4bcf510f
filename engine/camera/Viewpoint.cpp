#include "engine/camera/Viewpoint.h"

#include "engine/core/SceneObject.h"

namespace engine::camera {

namespace {
uint64_t nextLiveOrder = 0;
}  // namespace

void Viewpoint::OnEnabled() {
    liveOrder_ = ++nextLiveOrder;
    settled_ = false;
}

bool Viewpoint::FocusPoint(glm::vec3& out) const {
    if (!focus) return false;
    out = focus->Position() + focusOffset;
    return true;
}

void Viewpoint::Refresh(float dt) {
    pose_.lens = lens;
    Transform& own = transform();
    bool turned = false;
    ViewBody* body = Find<ViewBody>();
    if (body && body->IsRunning()) {
        pose_.rotation = own.Rotation();
        turned = body->Place(*this, dt, !settled_, pose_);
    } else {
        pose_.position = own.Position();
    }
    glm::vec3 target;
    if (!turned) {
        const bool faces = FocusPoint(target) && glm::length(target - pose_.position) > 1e-5f;
        pose_.rotation = faces ? FacingRotation(target - pose_.position) : own.Rotation();
    }
    settled_ = true;
    own.SetPositionAndRotation(pose_.position, pose_.rotation);
}

}  // namespace engine::camera
