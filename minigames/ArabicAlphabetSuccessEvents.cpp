/*
 * Gathers the stroke parts under an object on entering the state, then polls their flags each
 * frame and sends the event while all are set.
 */
#include "minigames/ArabicAlphabetSuccessEvents.h"

#include <functional>

#include "engine/core/SceneObject.h"
#include "engine/fsm/ActionRegistry.h"

ArabicAlphabetSuccessEvents::ArabicAlphabetSuccessEvents() {
    Bind("tracingObject", tracingObject);
    Bind("onSuccess", onSuccess);
}

void ArabicAlphabetSuccessEvents::Reset() {
    tracingObject = engine::fsm::SceneObjectVar::None();
    onSuccess = engine::fsm::EventRef::None();
}

void ArabicAlphabetSuccessEvents::OnEnter() {
    tracingParts.clear();
    allTraced = false;
    EveryFrame(true);
    engine::SceneObject* root = tracingObject.Value().Get();
    if (!root) return;
    // Depth first, parents before children, active objects only.
    std::function<void(engine::SceneObject&)> collect = [&](engine::SceneObject& o) {
        // Skips the whole subtree, so parts activated later stay unwatched until the state is
        // entered again.
        if (!o.IsActive()) return;
        for (TracingPart* part : o.FindAll<TracingPart>()) tracingParts.emplace_back(part);
        for (const auto& child : o.Children()) collect(*child);
    };
    collect(*root);
}

void ArabicAlphabetSuccessEvents::OnFrame() {
    for (std::size_t i = 0; i < tracingParts.size(); ++i) {
        const bool done = tracingParts[i] && tracingParts[i]->succeded;
        // The first part restarts the result; an empty reference counts as not done. Done, undone,
        // done gives true, false, false.
        allTraced = i == 0 ? done : allTraced && done;
        // Tested only at the last part, so an empty list sends nothing.
        if (i + 1 == tracingParts.size() && allTraced && !onSuccess.IsNone()) SendEvent(onSuccess);
    }
}

void ArabicAlphabetSuccessEvents::Register() { ENGINE_FSM_ACTION(ArabicAlphabetSuccessEvents); }
