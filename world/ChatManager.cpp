/*
 * Runs the chat window by switching its panels and refilling one fixed set of buttons.
 * ShowChatWindow opens it, with or without a question first, and PopulatePhrase gives the buttons
 * their text and the player who will send it; a press then goes from the button straight to that
 * player. ShuffleButton moves buttonPage on and refills. The start and end questions share one
 * dialog, whose click handlers ShowDialog replaces.
 */
#include "world/ChatManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "world/ChatPhraseButton.h"
#include "world/NextButton.h"
#include "world/PhraseBook.h"
#include "world/PlayerHandler.h"

namespace Tovak::Quadrel {

ChatManager::ChatManager() {
    const PhraseBook& book = PhraseBook::School();
    greet = book.greet;
    greetReply = book.greetReply;
    phrases = book.phrases;
}

void ChatManager::OnFirstFrame() {
    Show(dialogPanel, false);
    Show(chatHistoryPanel, false);
    // The real number of slots replaces the default of 3 and becomes the page size in
    // ShuffleButton.
    numButtons = static_cast<int>(buttonsOnScene.size());
    for (auto& button : buttonsOnScene)
        if (button) button->Init(*this);
    if (nextButton) nextButton->Init(*this);
    if (closeButton)
        closeButton->clicked.Add(*this, [](ChatManager& m) {
            // The answer may come after this manager is gone, so the action holds a Ref and tests
            // it instead of keeping a bare pointer.
            m.ShowDialog(std::string(kEndChatQuestion), [self = engine::Ref<ChatManager>(&m)] {
                if (self) self->Show(self->chatPanel, false);
            });
        });
}

void ChatManager::ShowChatWindow(bool greetMode, PlayerHandler* player, bool showAsk) {
    Show(chatPanel, true);
    Show(chatHistoryPanel, false);
    if (showAsk) {
        std::string name;
        if (player && player->Receiver())
            if (auto* other = player->Receiver()->Find<PlayerHandler>()) name = other->Username();
        ShowDialog(std::string(kStartChatQuestion) + name, [self = engine::Ref<ChatManager>(this)] {
            if (!self || !self->chatPanel) return;
            // Found by position: in the window made by BuildChatWindow this is the phrase row.
            // Reordering the panel's children changes what Yes turns on.
            if (engine::Transform* second = self->chatPanel->transform().Child(1)) second->sceneObject().Activate(true);
        });
    } else {
        Show(chatHistoryPanel, true);
        Show(dialogPanel, false);
    }
    // Opening without a question counts as replying, so greet mode then offers greetReply instead
    // of greet.
    PopulatePhrase(player, greetMode, !showAsk, 0);
}

void ChatManager::PopulatePhrase(PlayerHandler* player, bool greetMode, bool reply, int index) {
    const int count = static_cast<int>(phrases.size());
    if (greetMode) {
        const std::string& text = reply ? greetReply : greet;
        for (std::size_t i = 0; i < buttonsOnScene.size(); ++i) {
            ChatPhraseButton* button = buttonsOnScene[i].Get();
            if (!button) continue;
            if (i == 0)
                button->SetButton(text, player);
            else
                button->sceneObject().Activate(false);
        }
    } else {
        for (auto& ref : buttonsOnScene) {
            ChatPhraseButton* button = ref.Get();
            if (!button) continue;
            // The index runs on from button to button and stops at count. With 7 phrases and a
            // start of 6, the first of three buttons shows the last phrase and the other two are
            // hidden.
            const bool shown = index < count;
            button->sceneObject().Activate(shown);
            if (!shown) continue;
            button->SetButton(phrases[static_cast<std::size_t>(index)], player);
            engine::Log::Info("phrase " + std::to_string(index) + ": " + phrases[static_cast<std::size_t>(index)], this);
            index = std::clamp(index + 1, 0, count);
        }
    }
    if (nextButton) {
        nextButton->sceneObject().Activate(numButtons < count && !greetMode);
        nextButton->SetPlayer(player);
    }
}

void ChatManager::ShuffleButton(PlayerHandler* player) {
    const int count = static_cast<int>(phrases.size());
    if (numButtons <= 0 || count == 0) return;  // no page to turn to
    // Rounded up so that a part-filled page counts: 7 phrases on 3 buttons make 3 pages, starting
    // at 0, 3 and 6, and then page 0 again. Integer division would give 2 and lose the last
    // phrase.
    const int pages = static_cast<int>(std::ceil(static_cast<float>(count) / static_cast<float>(numButtons)));
    engine::Log::Info("max page: " + std::to_string(pages), this);
    buttonPage = (buttonPage + 1) % pages;
    PopulatePhrase(player, false, false, numButtons * buttonPage);
}

void ChatManager::DisplayMessage(const std::string& message) { StartRoutine(RefreshMessage(message)); }

// The text replaces the whole history, so it must hold the earlier lines too. It is taken by value
// because a coroutine can outlive its caller's argument. The two frames give the history time to
// grow before the bar goes to its bottom end.
engine::Routine ChatManager::RefreshMessage(std::string message) {
    if (chatHistory) chatHistory->SetText(message);
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    if (scrollBar) scrollBar->SetValue(0.0f);
}

void ChatManager::ClearChat() {
    if (chatHistory) chatHistory->SetText({});
}

void ChatManager::ShowDialog(const std::string& message, std::function<void()> yesAction,
                             std::function<void()> noAction) {
    Show(chatHistoryPanel, false);
    Show(dialogPanel, true);
    if (dialogText) dialogText->SetText(message);
    const auto hide = [self = engine::Ref<ChatManager>(this)] {
        if (self) self->Show(self->dialogPanel, false);
    };
    if (Yes) {
        // Drops the previous question's action, which would otherwise run on this answer too. With
        // no action given, the button just closes the dialog.
        Yes->clicked.RemoveAll();
        if (yesAction) Yes->clicked.Add(std::move(yesAction));
        Yes->clicked.Add(hide);
    }
    if (No) {
        No->clicked.RemoveAll();
        if (noAction) No->clicked.Add(std::move(noAction));
        No->clicked.Add(hide);
    }
}

void ChatManager::Show(const engine::Ref<engine::SceneObject>& object, bool show) {
    if (object) object->Activate(show);
}

}  // namespace Tovak::Quadrel
