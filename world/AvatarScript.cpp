/*
 * Stores an avatar code in the shared data object, or logs a warning and drops it when none is
 * set.
 */
#include "world/AvatarScript.h"

#include "engine/core/Log.h"

namespace Tovak::Quadrel {

void AvatarScript::SaveAvatar(const std::string& avatarCode) {
    if (!avatar) {
        engine::Log::Warning("no avatar data to keep the avatar code in", this);
        return;
    }
    avatar->data.avatarCode = avatarCode;
}

}  // namespace Tovak::Quadrel
