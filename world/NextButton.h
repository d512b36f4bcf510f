#pragma once

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace Tovak::Quadrel {

class ChatManager;
class PlayerHandler;

// The chat window's page button: shows the next page of phrases.
class NextButton : public engine::Component {
public:
    engine::Ref<ChatManager> chatManager;
    engine::Ref<engine::ui::Button> button;
    engine::Ref<PlayerHandler> player;

    void Init(ChatManager& manager);
    void SetPlayer(PlayerHandler* player);
    void NextPage();
};

ENGINE_COMPONENT(NextButton);

}  // namespace Tovak::Quadrel
