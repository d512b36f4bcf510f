#pragma once
// Sits on the bow's animated part, beside its performer: the launch clip's "LaunchArrow"
// moment lets the nocked arrow go.

#include "engine/animation/PerformerHooks.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Tovak::Quadrel {

class BowScript;

class BowAnimHelper : public engine::Component, public engine::animation::ClipEventListener {
public:
    static constexpr const char* kLaunchEvent = "LaunchArrow";
    engine::Ref<BowScript> bow;

    void LaunchArrow();

protected:
    void OnCreated() override;
    void OnClipEvent(engine::animation::Performer& performer, const engine::animation::ClipEventNotice& event) override;
};
ENGINE_COMPONENT(BowAnimHelper);

}  // namespace Tovak::Quadrel
