#pragma once

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace Tovak::Quadrel {

// Takes over another object's world rotation, at start or every frame.
class OrientationSynchronizer : public engine::Component {
public:
    engine::Ref<engine::SceneObject> targetOrientation;  // may be absent
    bool dynamicOrientation = false;

protected:
    void OnFirstFrame() override { Copy(); }
    void OnFrame() override {
        if (dynamicOrientation) Copy();
    }

private:
    void Copy();
};

ENGINE_COMPONENT(OrientationSynchronizer, targetOrientation, dynamicOrientation);

}  // namespace Tovak::Quadrel
