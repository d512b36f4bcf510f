#pragma once
// Turns its object to face the main camera every frame (a name label, a sign), upright when
// `zeroY`, or facing away when `invert` (text that would otherwise read mirrored).

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace Tovak::Quadrel {

class LookAtCamera : public engine::Component {
public:
    bool zeroY = false;
    bool invert = false;
    engine::Ref<engine::Transform> camTransform;

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};
ENGINE_COMPONENT(LookAtCamera, zeroY, invert, camTransform);

}  // namespace Tovak::Quadrel
