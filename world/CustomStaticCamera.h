#pragma once
// A fixed view of the scene that triggers and the screen flow switch to and back from.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace Tovak::Quadrel {

class CustomStaticCamera : public engine::Component {
public:
    engine::Ref<engine::SceneObject> staticCam;  // may be absent

    void SetCam(bool switchBack, bool forceToFollowCam);

protected:
    void OnFirstFrame() override;
};
ENGINE_COMPONENT(CustomStaticCamera, staticCam);

}  // namespace Tovak::Quadrel
