/*
 * Carries a phrase from the window to the player: Init hooks the click, SetButton stores text and
 * player, and a click passes them to OnSend.
 */
#include "world/ChatPhraseButton.h"

#include "engine/core/SceneObject.h"
#include "world/ChatManager.h"
#include "world/PlayerHandler.h"

namespace Tovak::Quadrel {

void ChatPhraseButton::Init(ChatManager& manager) {
    chatManager = engine::Ref<ChatManager>(&manager);
    button = engine::Ref<engine::ui::Button>(Find<engine::ui::Button>());
    if (button) button->clicked.Add(*this, [](ChatPhraseButton& b) { b.SendMessage(); });
}

void ChatPhraseButton::SetButton(const std::string& text, PlayerHandler* to) {
    if (buttonText) buttonText->SetText(text);
    message = text;
    player = engine::Ref<PlayerHandler>(to);
}

void ChatPhraseButton::SendMessage() {
    // With no player set, a press does nothing.
    if (player) player->OnSend(message);
}

}  // namespace Tovak::Quadrel
