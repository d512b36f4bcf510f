#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/ComponentType.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollBar.h"

namespace Tovak::Quadrel {

class ChatPhraseButton;
class NextButton;
class PlayerHandler;

// The chat window: the conversation of the local player with one other player, the phrases as
// a row of buttons turned page by page, and a small yes/no dialog. It shows what it is given and
// hands the chosen phrase to the local player; the logs and the sending are the player's.
// It sits on an object that stays active (its routines run there); chatPanel is what is shown
// and hidden.
class ChatManager : public engine::Component {
public:
    engine::Ref<engine::SceneObject> chatPanel;
    engine::Ref<engine::SceneObject> chatHistoryPanel;
    engine::Ref<engine::ui::Button> closeButton;
    engine::Ref<engine::ui::Label> chatHistory;
    engine::Ref<engine::ui::ScrollBar> scrollBar;
    std::string greet;
    std::string greetReply;
    std::vector<std::string> phrases;
    std::vector<engine::Ref<ChatPhraseButton>> buttonsOnScene;
    engine::Ref<NextButton> nextButton;
    engine::Ref<engine::SceneObject> dialogPanel;
    engine::Ref<engine::ui::Button> Yes, No;
    engine::Ref<engine::ui::Label> dialogText;
    int buttonPage = 0;
    int numButtons = 3;

    // The question when the close button is pressed.
    static constexpr std::string_view kEndChatQuestion = "Want to end chat?";
    static constexpr std::string_view kStartChatQuestion = "Do you want to chat with ";

    // Takes the greeting, the reply and the phrases from the school's list.
    ChatManager();

    void ShowChatWindow(bool greet, PlayerHandler* player, bool showAsk);
    void ShuffleButton(PlayerHandler* player);
    void DisplayMessage(const std::string& message);
    engine::Routine RefreshMessage(std::string message);
    void ClearChat();
    void ShowDialog(const std::string& message, std::function<void()> yesAction, std::function<void()> noAction = {});

protected:
    void OnFirstFrame() override;

private:
    void PopulatePhrase(PlayerHandler* player, bool greet, bool reply, int index);
    void Show(const engine::Ref<engine::SceneObject>& object, bool show);
};

ENGINE_COMPONENT(ChatManager, greet, greetReply, buttonPage, numButtons);

}  // namespace Tovak::Quadrel
