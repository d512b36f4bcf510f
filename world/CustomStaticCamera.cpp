/*
 * Switches the fixed camera object off at the start and leaves later changes to the CameraManager:
 * SetCam either asks it to switch back or hands it staticCam, null when none is set.
 */
#include "world/CustomStaticCamera.h"

#include "engine/core/Log.h"
#include "world/CameraManager.h"

namespace Tovak::Quadrel {

void CustomStaticCamera::OnFirstFrame() {
    if (staticCam) staticCam->Activate(false);
}

void CustomStaticCamera::SetCam(bool switchBack, bool forceToFollowCam) {
    CameraManager* manager = CameraManager::Instance();
    if (!manager) {
        engine::Log::Warning("No camera manager in the scene: the fixed camera is not switched", this);
        return;
    }
    if (switchBack) manager->SwitchBackCam(forceToFollowCam);
    else manager->SwitchCustomCam(staticCam.Get());
}

}  // namespace Tovak::Quadrel
