/*
 * Shows a line of text on the owner's banner when the state is entered. OnEnter finds the label,
 * fills in the placeholders and turns the banner on; a routine then hides it and finishes the
 * action, or OnEnter finishes it directly.
 */
#include "minigames/MemoryCardsBanner.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/ActionRegistry.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Label.h"
#include "minigames/MemoryGameScript.h"

namespace Tovak::Quadrel {

namespace {

void ReplaceAll(std::string& text, const std::string& key, const std::string& value) {
    // Searching resumes behind the inserted value, so a value that contains the key cannot cause
    // an endless loop.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

engine::Routine HideAfter(engine::Ref<engine::SceneObject> banner, float seconds, MemoryCardsBanner* action) {
    co_await engine::Seconds(seconds);
    // The banner may be destroyed during the wait, hence the check; the action finishes either
    // way.
    if (banner) banner->Activate(false);
    action->Finish();
}

}  // namespace

MemoryCardsBanner::MemoryCardsBanner() {
    Bind("text", text);
    Bind("seconds", seconds);
}

void MemoryCardsBanner::Reset() {
    text = engine::fsm::Text::None();
    seconds = 0;
}

void MemoryCardsBanner::OnEnter() {
    engine::Ref<engine::SceneObject> owner = Owner();
    engine::Transform* at = owner ? owner->transform().FindDescendant("Banner") : nullptr;
    auto* label = at ? at->sceneObject().Find<engine::ui::Label>() : nullptr;
    if (!label) {
        engine::Log::Error("MemoryCardsBanner: the screen has no \"Banner\" label", owner.Get());
        Finish();
        return;
    }
    std::string line = text.Value();
    if (auto* game = owner->FindBelow<MemoryGameScript>()) {
        // Rounds count from 0: round 0 is shown as level 1.
        ReplaceAll(line, "{level}", std::to_string(game->round + 1));
        ReplaceAll(line, "{score}", std::to_string(game->score));
    }
    label->SetText(line);
    // The banner may sit on a strip of its own: the strip comes and goes with it.
    engine::Transform* strip = label->transform().Parent();
    // A label placed directly under the owner is shown and hidden alone, as its parent is the
    // whole screen.
    engine::SceneObject& shown = strip && strip != &owner->transform() ? strip->sceneObject() : label->sceneObject();
    shown.Activate(true);
    label->sceneObject().Activate(true);
    // With zero or less the banner stays visible.
    if (seconds > 0) StartRoutine(HideAfter(&shown, seconds, this));
    else Finish();
}

void MemoryCardsBanner::Register() { ENGINE_FSM_ACTION(Tovak::Quadrel::MemoryCardsBanner); }

}  // namespace Tovak::Quadrel
