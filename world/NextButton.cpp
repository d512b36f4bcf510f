/*
 * Turns a click on the button into a ChatManager::ShuffleButton call for the player last given to
 * SetPlayer. Init has to run first, since it stores the manager and subscribes to the click.
 */
#include "world/NextButton.h"

#include "engine/core/SceneObject.h"
#include "world/ChatManager.h"
#include "world/PlayerHandler.h"

namespace Tovak::Quadrel {

void NextButton::Init(ChatManager& manager) {
    chatManager = engine::Ref<ChatManager>(&manager);
    button = engine::Ref<engine::ui::Button>(Find<engine::ui::Button>());
    if (button) button->clicked.Add(*this, [](NextButton& b) { b.NextPage(); });
}

void NextButton::SetPlayer(PlayerHandler* to) { player = engine::Ref<PlayerHandler>(to); }

void NextButton::NextPage() {
    if (chatManager) chatManager->ShuffleButton(player.Get());
}

}  // namespace Tovak::Quadrel
