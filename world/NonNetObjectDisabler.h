#pragma once

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"

namespace Tovak::Quadrel {

// On objects that only serve when their sub-scene runs on its own: in a network game (a
// connection manager exists) the object removes itself.
class NonNetObjectDisabler : public engine::Component {
protected:
    void OnFirstFrame() override;
};

ENGINE_COMPONENT(NonNetObjectDisabler);

}  // namespace Tovak::Quadrel
