/*
 * Relays the launch event of the bow's clip to the BowScript found above it, so the arrow leaves
 * in step with the animation; other clip events are ignored.
 */
#include "minigames/BowAnimHelper.h"

#include "engine/core/Log.h"
#include "minigames/BowScript.h"

namespace Tovak::Quadrel {

void BowAnimHelper::OnCreated() {
    bow = sceneObject().FindAbove<BowScript>();
    if (!bow) engine::Log::Warning("The bow's animated part finds no bow above it", this);
}

void BowAnimHelper::OnClipEvent(engine::animation::Performer&, const engine::animation::ClipEventNotice& event) {
    if (event.name == kLaunchEvent) LaunchArrow();
}

void BowAnimHelper::LaunchArrow() {
    if (bow) bow->LaunchArrow();
}

}  // namespace Tovak::Quadrel
