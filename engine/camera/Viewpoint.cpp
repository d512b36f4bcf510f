/*
 * Works out where a viewpoint looks from and keeps the list of live ones. Enabling adds a
 * viewpoint to the shared list and marks it unsettled; Refresh then takes the position from the
 * body or the object, picks a rotation, and writes both back to the object's transform.
 */
#include "engine/camera/Viewpoint.h"

#include <algorithm>
#include <vector>

#include "engine/camera/ViewBody.h"
#include "engine/core/SceneObject.h"

namespace engine::camera {

namespace {
uint64_t nextLiveOrder = 0;
// Entered on enabling and left on disabling. Held by handle: a world cleared without
// callbacks (a test's fresh engine) leaves entries that read as null and are dropped.
std::vector<Ref<Viewpoint>>& Live() {
    static std::vector<Ref<Viewpoint>> live;
    return live;
}
}  // namespace

std::vector<Viewpoint*> Viewpoint::AllLive() {
    std::erase_if(Live(), [](const Ref<Viewpoint>& v) { return !v; });
    std::vector<Viewpoint*> out;
    out.reserve(Live().size());
    for (const Ref<Viewpoint>& v : Live()) out.push_back(v.Get());
    return out;
}

void Viewpoint::OnEnabled() {
    liveOrder_ = ++nextLiveOrder;
    settled_ = false;
    Live().push_back(this);
}

void Viewpoint::OnDisabled() {
    std::erase_if(Live(), [this](const Ref<Viewpoint>& v) { return !v || v.Get() == this; });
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
        // Place starts from the object's own rotation and is passed true for an unsettled view;
        // when it returns false, the focus or the object decides the rotation below.
        pose_.rotation = own.Rotation();
        turned = body->Place(*this, dt, !settled_, pose_);
    } else {
        pose_.position = own.Position();
    }
    glm::vec3 target;
    if (!turned) {
        // FocusPoint must run first, because it fills target; a focus at the view's own position
        // gives no direction, so the object's rotation stays.
        const bool faces = FocusPoint(target) && glm::length(target - pose_.position) > 1e-5f;
        pose_.rotation = faces ? FacingRotation(target - pose_.position) : own.Rotation();
    }
    settled_ = true;
    own.SetPositionAndRotation(pose_.position, pose_.rotation);
}

}  // namespace engine::camera
