/*
 * Writes an avatar code and a player object into a state machine's variables, then sends the event
 * that starts it.
 */
#include "world/AvatarLoader.h"

#include "engine/core/Log.h"

namespace Tovak::Quadrel {

void AvatarLoader::LoadAvatar(const std::string& code, engine::SceneObject* player) {
    if (!fsm) {
        engine::Log::Error("no dressing state machine to load the avatar with", this);
        return;
    }
    auto& vars = fsm->Variables();
    if (!vars.SetText("AvatarCode", code))
        engine::Log::Warning("the dressing state machine has no text variable AvatarCode", this);
    if (!vars.SetSceneObject("Player", engine::Ref<engine::SceneObject>(player)))
        engine::Log::Warning("the dressing state machine has no scene object variable Player", this);
    // Sent last so that both variables are written first; a variable that could not be set does
    // not hold it back.
    fsm->SendEvent("LOADED");
}

}  // namespace Tovak::Quadrel
