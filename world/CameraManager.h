#pragma once
// Decides which of the scene's views the main camera shows: the orbit view that follows the
// local player, the archery aiming view and the view of the archery target, the basketball
// view, and the scene's fixed views. Switching a view is switching its object on or off; the
// director on the main camera makes the transition. While the player draws the bow, the
// aiming view zooms in.

#include <functional>

#include "engine/camera/ShoulderBody.h"
#include "engine/camera/ViewDirector.h"
#include "engine/camera/Viewpoint.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace Tovak::Quadrel {

class CameraManager : public engine::Component {
public:
    static CameraManager* Instance() { return instance_.Get(); }

    engine::Ref<engine::camera::Viewpoint> followCam;  // an orbit view
    engine::Ref<engine::camera::Viewpoint> archeryCam;
    engine::Ref<engine::camera::Viewpoint> archeryTargetCam;
    engine::Ref<engine::camera::Viewpoint> basketBallCam;
    engine::Ref<engine::camera::Viewpoint> basketBallTargetCam;
    float maxArcheryZoom = 1.5f;
    float zoomSpeed = 1;
    float fovSpeed = 3;
    float targetCamDuration = 1;
    float minFOV = 30;
    float maxFOV = 60;
    engine::Ref<engine::camera::ShoulderBody> archeryCamBodyTrans;
    float archeryZoom = 0;
    float archeryFOV = 0;
    engine::Ref<engine::camera::ViewDirector> camBrain;
    bool archeryMode = false;
    engine::Ref<engine::SceneObject> currentActCam;
    engine::Ref<engine::SceneObject> prevActCam;
    // Whether the archery mode has an arrow drawn (its `arrowDrew`); the archery mode installs
    // it. Unset, no arrow is drawn and the aiming view does not zoom in.
    std::function<bool()> archeryArrowDrew;

    // True while the view travels to or from the archery target's view in archery mode: no
    // shot is taken then. Worked out once a frame.
    bool IsWaiting() const { return isWaiting_; }

    void SetTarget(engine::Transform& player);
    void SwitchArcheryCam(bool active);
    void SwitchArcheryTargetCam();
    void SwitchBasketBallCam(bool active);
    void SwitchCustomCam(engine::SceneObject* newCam);
    void SwitchBackCam(bool forceToFollowCam);
    void Zoom();

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    bool ComputeWaiting() const;
    void ZoomFrame(float dt);

    bool isWaiting_ = false;
    static engine::Ref<CameraManager> instance_;
};
ENGINE_COMPONENT(CameraManager, followCam, archeryCam, archeryTargetCam, basketBallCam, basketBallTargetCam, maxArcheryZoom,
                 zoomSpeed, fovSpeed, targetCamDuration, minFOV, maxFOV, archeryCamBodyTrans, archeryZoom, archeryFOV,
                 camBrain, archeryMode, currentActCam, prevActCam);

}  // namespace Tovak::Quadrel
