#pragma once
// An arrow in flight points where it goes: each physics step it turns along its velocity.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Body.h"

namespace Tovak::Quadrel {

class ArrowScript : public engine::Component {
public:
    engine::Ref<engine::physics::Body> arrowRb;

protected:
    void OnCreated() override;
    void OnPhysicsStep() override;
};
ENGINE_COMPONENT(ArrowScript);

}  // namespace Tovak::Quadrel
