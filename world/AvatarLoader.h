#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/fsm/StateMachine.h"

namespace Tovak::Quadrel {

// On a player's model: hands the player's avatar code to the model's dressing state machine,
// which reads "AvatarCode" (text) and "Player" (the player's scene object) and starts on
// "LOADED".
class AvatarLoader : public engine::Component {
public:
    engine::Ref<engine::fsm::StateMachine> fsm;

    void LoadAvatar(const std::string& code, engine::SceneObject* player);
};

}  // namespace Tovak::Quadrel
