/*
 * Declares a reusable phrase button: SetButton replaces text and player together, so a press after
 * a page turn sends the new phrase.
 */
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

namespace Tovak::Quadrel {

class ChatManager;
class PlayerHandler;

// One phrase of the chat window: pressed, the local player says it.
class ChatPhraseButton : public engine::Component {
public:
    engine::Ref<engine::ui::Label> buttonText;
    // Kept apart from the label, so sending works even when buttonText is unset.
    std::string message;
    engine::Ref<ChatManager> chatManager;
    engine::Ref<engine::ui::Button> button;
    engine::Ref<PlayerHandler> player;

    void Init(ChatManager& manager);
    void SetButton(const std::string& message, PlayerHandler* player);
    void SendMessage();
};

ENGINE_COMPONENT(ChatPhraseButton, message);

}  // namespace Tovak::Quadrel
