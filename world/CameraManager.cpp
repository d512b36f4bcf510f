/*
 * Shows a view by activating its scene object and deactivating the one before it, while
 * currentActCam and prevActCam remember the pair so that SwitchBackCam can return. OnFirstFrame
 * puts the scene into its starting state. From then on each frame works out the waiting flag, then
 * eases archeryZoom and archeryFOV, which reach the views only through Zoom().
 */
#include "world/CameraManager.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/core/FrameClock.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "world/Extensions.h"

namespace Tovak::Quadrel {

using engine::camera::Viewpoint;

engine::Ref<CameraManager> CameraManager::instance_;

namespace {

// Views the scene does without (no basketball court here) are left out of every switch.
void SwitchOn(const engine::Ref<Viewpoint>& cam, bool on) {
    if (cam) cam->sceneObject().Activate(on);
}

// A missing view gives an empty reference, which the callers test before activating anything.
engine::Ref<engine::SceneObject> ObjectOf(const engine::Ref<Viewpoint>& cam) {
    return cam ? engine::Ref<engine::SceneObject>(&cam->sceneObject()) : engine::Ref<engine::SceneObject>();
}

}  // namespace

void CameraManager::OnCreated() { instance_ = this; }

void CameraManager::OnDestroyed() {
    // A newer manager may already have taken the place; its registration must survive this one's
    // end.
    if (instance_.Get() == this) instance_.Reset();
}

void CameraManager::OnFirstFrame() {
    if (engine::camera::Camera* main = engine::camera::Camera::Primary())
        camBrain = main->Find<engine::camera::ViewDirector>();
    if (!camBrain) engine::Log::Warning("The main camera has no view director: camera moves are not waited for", this);
    // The scene's own angle is the starting point; ZoomFrame then holds it between minFOV and
    // maxFOV.
    if (archeryCam) archeryFOV = archeryCam->lens.verticalAngle;
    SwitchArcheryCam(false);
    if (archeryCam) archeryCamBodyTrans = archeryCam->Find<engine::camera::ShoulderBody>();
    // SwitchArcheryCam(false) turns the orbit view on but leaves currentActCam alone, so it is set
    // here.
    currentActCam = ObjectOf(followCam);
}

void CameraManager::SetTarget(engine::Transform& player) {
    for (const auto* cam : {&followCam, &archeryCam}) {
        if (!*cam) continue;
        (*cam)->anchor = &player;
        (*cam)->focus = &player;
    }
}

void CameraManager::SwitchArcheryCam(bool active) {
    prevActCam = currentActCam;
    archeryMode = active;
    SwitchOn(followCam, !active);
    SwitchOn(basketBallCam, false);
    SwitchOn(basketBallTargetCam, false);
    SwitchOn(archeryTargetCam, false);
    SwitchOn(archeryCam, active);
    if (active) currentActCam = ObjectOf(archeryCam);
}

void CameraManager::SwitchArcheryTargetCam() {
    prevActCam = currentActCam;
    SwitchOn(followCam, false);
    SwitchOn(archeryTargetCam, true);
    currentActCam = ObjectOf(archeryTargetCam);
    SwitchOn(archeryCam, false);
    // This also turns the target's view off again and makes the aiming view current.
    Extensions::DelayedAction(*this, [this] { SwitchArcheryCam(true); }, targetCamDuration);
}

void CameraManager::SwitchBasketBallCam(bool active) {
    prevActCam = currentActCam;
    SwitchOn(followCam, !active);
    SwitchOn(basketBallCam, active);
    SwitchOn(basketBallTargetCam, false);
    SwitchOn(archeryTargetCam, false);
    SwitchOn(archeryCam, false);
    currentActCam = ObjectOf(basketBallCam);
}

void CameraManager::SwitchCustomCam(engine::SceneObject* newCam) {
    // Switching to nothing would leave the previous view off and no view to show.
    if (!newCam) {
        engine::Log::Warning("SwitchCustomCam was given no camera; the current camera stays", this);
        return;
    }
    prevActCam = currentActCam;
    currentActCam = newCam;
    // Off before on: if newCam is already the current view, it still ends up active.
    if (prevActCam) prevActCam->Activate(false);
    newCam->Activate(true);
}

void CameraManager::SwitchBackCam(bool forceToFollowCam) {
    // Copied before prevActCam is overwritten. Without the force flag the two views trade places:
    // current B and previous A become current A and previous B, so a second call undoes the first.
    const engine::Ref<engine::SceneObject> newCam = forceToFollowCam ? ObjectOf(followCam) : prevActCam;
    if (!newCam) {
        engine::Log::Warning("SwitchBackCam has no camera to return to; the current camera stays", this);
        return;
    }
    const engine::Ref<engine::SceneObject> was = currentActCam;
    prevActCam = was;
    currentActCam = newCam;
    if (was) was->Activate(false);
    newCam->Activate(true);
}

void CameraManager::Zoom() {
    if (archeryCamBodyTrans) archeryCamBodyTrans->distance = archeryZoom;
    if (archeryCam) archeryCam->lens.verticalAngle = archeryFOV;
    if (archeryTargetCam) archeryTargetCam->lens.verticalAngle = archeryFOV;
}

// During a transition the answer depends on where it leads: towards the target it is true once the
// weight is above 0, towards aiming until the weight reaches 1, from whichever view it started. A
// weight of 0.4 means waiting in both cases. Outside a transition, the target's view being live or
// next is enough.
bool CameraManager::ComputeWaiting() const {
    if (!archeryMode) return false;
    const engine::camera::ViewDirector* brain = camBrain.Get();
    if (brain && brain->InTransition()) {
        const Viewpoint* to = brain->TransitionTarget();
        const float weight = brain->TransitionWeight();
        const bool towardsTarget =
            to && archeryTargetCam && to->sceneObject().name() == archeryTargetCam->sceneObject().name();
        const bool towardsAiming = to && to == archeryCam.Get();
        return (towardsTarget && weight > 0) || (towardsAiming && weight < 1);
    }
    if (!archeryTargetCam) return false;
    // Live: shown, or chosen by the director on its next pass (a switch made since it last
    // ran), so the flag holds from the switch itself on.
    if (!brain) return archeryTargetCam->IsRunning();
    return brain->LiveViewpoint() == archeryTargetCam.Get() ||
           engine::camera::ViewDirector::NextViewpoint() == archeryTargetCam.Get();
}

void CameraManager::ZoomFrame(float dt) {
    const bool aiming = archeryCam && archeryCam->sceneObject().IsActive();
    const bool drawn = archeryArrowDrew && archeryArrowDrew();
    if (engine::input::Input::MouseHeld(1) && aiming && drawn) {
        // A step may pass the limit: -1.49 less 0.02 gives -1.51, which the clamp at the end
        // brings back to -1.5.
        if (archeryZoom > -maxArcheryZoom) archeryZoom = archeryZoom - zoomSpeed * dt;
        else archeryZoom = -maxArcheryZoom;
        // Moves a fraction of the remaining way. With fovSpeed 3 and a frame of 0.02, the fraction
        // is 0.06 and 60 becomes 58.2 on the way to 30. A frame of 0.5 would give 1.5; the clamp
        // to 1 stops it at minFOV.
        if (archeryFOV > minFOV) archeryFOV = glm::mix(archeryFOV, minFOV, std::clamp(fovSpeed * dt, 0.0f, 1.0f));
        else archeryFOV = minFOV;
        Zoom();
    } else if (aiming) {
        if (archeryZoom < 0) archeryZoom = archeryZoom + zoomSpeed * dt;
        else archeryZoom = 0;
        if (archeryFOV < maxFOV) archeryFOV = glm::mix(archeryFOV, maxFOV, std::clamp(fovSpeed * dt, 0.0f, 1.0f));
        else archeryFOV = maxFOV;
        Zoom();
    }
    // Takes effect on the views at the next Zoom(). Written so that limits set the wrong way
    // round in the editor give a value, not undefined behaviour.
    archeryZoom = std::min(std::max(archeryZoom, -maxArcheryZoom), 0.0f);
    // The upper limit is applied last and wins: minFOV 70 with maxFOV 60 gives 60.
    archeryFOV = std::min(std::max(archeryFOV, minFOV), maxFOV);
}

void CameraManager::OnFrame() {
    isWaiting_ = ComputeWaiting();
    ZoomFrame(engine::FrameClock::FrameSeconds());
}

}  // namespace Tovak::Quadrel
