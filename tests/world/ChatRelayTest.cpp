// The private phrase chat between players of a real world server over loopback: what each
// side shows and records, and what the server refuses to relay.
#include <string>

#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/physics/Shapes.h"
#include "engine/ui/ScreenRect.h"
#include "tests/world/JoiningFixture.h"
#include "world/ChatManager.h"
#include "world/ChatPhraseButton.h"
#include "world/ChatWindow.h"
#include "world/NextButton.h"
#include "world/PhraseBook.h"

namespace joining_test {
namespace {

using Tovak::Quadrel::BuildChatWindow;
using Tovak::Quadrel::ChatManager;
using Tovak::Quadrel::PhraseBook;

class ChatRelayTest : public JoiningTest {
protected:
    const PhraseBook& book = PhraseBook::School();

    // A client with a chat window of its own, set before its player arrives.
    CustomNetManager& Player(CustomNetManager& server, const std::string& name, int32_t account) {
        CustomNetManager& m = Client(server, name, account);
        auto& root = engine::ui::ScreenRect::Create(name + " Screen");
        ChatManager& chat = BuildChatWindow(root);
        EXPECT_FALSE(chat.chatPanel->IsActive()) << "hidden until a conversation opens";
        m.chatManager = Ref<ChatManager>(&chat);
        m.chatWindow = chat.chatPanel;
        return m;
    }

    static PlayerHandler& Own(CustomNetManager& m) { return *LocalPlayer(m)->Find<PlayerHandler>(); }
    static ChatManager& Window(CustomNetManager& m) { return *m.chatManager; }
    // m's copy of the other's player.
    static PlayerHandler& Seen(CustomNetManager& m, CustomNetManager& server, const std::string& other) {
        return *CopyOf(m, *LinkOf(server, other)->Player())->Find<PlayerHandler>();
    }
    static bool Shown(const Ref<SceneObject>& o) { return o && o->IsActive(); }
    // The captions of the phrase buttons that show, and whether the page button shows.
    static std::string Buttons(ChatManager& chat) {
        std::string out;
        for (auto& b : chat.buttonsOnScene)
            out += b->sceneObject().IsActive() ? "[" + b->buttonText->text() + "]" : "[-]";
        return out + (chat.nextButton->sceneObject().IsActive() ? " >" : "");
    }
    static void Press(ChatManager& chat, std::size_t button) { chat.buttonsOnScene[button]->button->clicked.Invoke(); }
    static std::string Line(bool sent, const std::string& text) {
        return std::string(sent ? "<align=right>" : "<align=left>") + text + "</align>\n";
    }
    static std::string Log(PlayerHandler& p) { return p.chats.empty() ? "" : p.chats.front().messages; }

    // Three players in the yard, each seeing the other two.
    void Three(CustomNetManager& server, CustomNetManager& a, CustomNetManager& b, CustomNetManager& c) {
        ASSERT_TRUE(Run(
            [&] {
                for (CustomNetManager* m : {&a, &b, &c})
                    if (!LocalPlayer(*m) || m->loadingScreen->IsActive() || m->client()->ObjectCount() < 3) return false;
                return true;
            },
            800));
        (void)server;
        // Until the last of the joining traffic is in: from here on nothing moves, and a
        // device is sent nothing unless somebody talks to it.
        RunFrames(30);
    }
};

TEST_F(ChatRelayTest, AConversationGoesOnlyBetweenItsTwoPlayersGreetingFirst) {
    CustomNetManager& server = Server();
    CustomNetManager& mira = Player(server, "mira", 7);
    CustomNetManager& noor = Player(server, "noor", 8);
    CustomNetManager& omar = Player(server, "omar", 9);
    Three(server, mira, noor, omar);
    ChatManager& miraChat = Window(mira);
    ChatManager& noorChat = Window(noor);
    EXPECT_FALSE(Shown(miraChat.chatPanel));

    // Mira taps noor: the question, and one button with the greeting.
    Seen(mira, server, "noor").SendChatReq();
    EXPECT_TRUE(Shown(miraChat.chatPanel));
    EXPECT_TRUE(Shown(miraChat.dialogPanel));
    EXPECT_FALSE(Shown(miraChat.chatHistoryPanel));
    EXPECT_EQ(miraChat.dialogText->text(), "Do you want to chat with noor");
    EXPECT_EQ(Buttons(miraChat), "[" + book.greet + "][-][-]");
    EXPECT_TRUE(Own(mira).chats.empty()) << "opening makes no record";
    miraChat.Yes->clicked.Invoke();
    EXPECT_FALSE(Shown(miraChat.dialogPanel));

    const uint64_t omarBefore = omar.client()->figures().bytesReceived;
    Press(miraChat, 0);
    ASSERT_TRUE(Run([&] { return !Own(noor).chats.empty(); }));
    RunFrames(3);
    // The receiver: the history cleared to that one line, one button with the reply.
    EXPECT_EQ(Log(Own(noor)), Line(false, book.greet));
    EXPECT_EQ(noorChat.chatHistory->text(), "<align=left>" + book.greet + "</align>");
    EXPECT_TRUE(Shown(noorChat.chatPanel));
    EXPECT_TRUE(Shown(noorChat.chatHistoryPanel));
    EXPECT_FALSE(Shown(noorChat.dialogPanel));
    EXPECT_EQ(Buttons(noorChat), "[" + book.greetReply + "][-][-]");
    EXPECT_EQ(Own(noor).Receiver().Get(), Seen(noor, server, "mira").Identity());
    // The sender: its own line, right-aligned.
    EXPECT_EQ(Log(Own(mira)), Line(true, book.greet));
    EXPECT_EQ(miraChat.chatHistory->text(), "<align=right>" + book.greet + "</align>");

    // The reply brings the phrase pages to mira, the log kept.
    Press(noorChat, 0);
    ASSERT_TRUE(Run([&] { return Log(Own(mira)).size() > Line(true, book.greet).size(); }));
    RunFrames(3);
    EXPECT_EQ(Log(Own(mira)), Line(true, book.greet) + Line(false, book.greetReply));
    EXPECT_EQ(Buttons(miraChat), "[" + book.phrases[0] + "][" + book.phrases[1] + "][" + book.phrases[2] + "] >");
    EXPECT_TRUE(Shown(miraChat.chatHistoryPanel));
    EXPECT_EQ(miraChat.chatHistory->text(),
              "<align=right>" + book.greet + "</align>\n<align=left>" + book.greetReply + "</align>");
    Press(miraChat, 2);
    ASSERT_TRUE(Run([&] { return Log(Own(noor)).find(book.phrases[2]) != std::string::npos; }));
    RunFrames(3);
    EXPECT_EQ(Log(Own(noor)), Line(false, book.greet) + Line(true, book.greetReply) + Line(false, book.phrases[2]));
    EXPECT_EQ(Buttons(noorChat), "[" + book.phrases[0] + "][" + book.phrases[1] + "][" + book.phrases[2] + "] >");

    // Omar's device was sent nothing of it: not a byte while the two talked.
    EXPECT_EQ(omar.client()->figures().bytesReceived, omarBefore);
    EXPECT_TRUE(Own(omar).chats.empty());
    EXPECT_FALSE(Shown(Window(omar).chatPanel));
    EXPECT_EQ(Window(omar).chatHistory->text(), "");

    // Ending the chat hides the window; reopening asks again, then offers page 0; the log stays.
    miraChat.closeButton->clicked.Invoke();
    EXPECT_EQ(miraChat.dialogText->text(), "Want to end chat?");
    miraChat.Yes->clicked.Invoke();
    EXPECT_FALSE(Shown(miraChat.chatPanel));
    miraChat.nextButton->button->clicked.Invoke();  // the page button last showed page 1
    const std::string kept = Log(Own(mira));
    Seen(mira, server, "noor").SendChatReq();
    EXPECT_TRUE(Shown(miraChat.chatPanel));
    EXPECT_TRUE(Shown(miraChat.dialogPanel));
    EXPECT_EQ(miraChat.dialogText->text(), "Do you want to chat with noor");
    EXPECT_EQ(Buttons(miraChat), "[" + book.phrases[0] + "][" + book.phrases[1] + "][" + book.phrases[2] + "] >");
    EXPECT_EQ(Log(Own(mira)), kept);
    EXPECT_EQ(Own(mira).chats.size(), 1u);
    miraChat.nextButton->button->clicked.Invoke();  // on from the page it showed last
    EXPECT_EQ(miraChat.buttonPage, 2);
    EXPECT_EQ(miraChat.buttonsOnScene[0]->message, book.phrases[6]);
}

TEST_F(ChatRelayTest, TheServerRelaysOnlyTheSchoolsPhrasesAndAFewASecond) {
    CustomNetManager& server = Server();
    CustomNetManager& mira = Player(server, "mira", 7);
    CustomNetManager& noor = Player(server, "noor", 8);
    CustomNetManager& omar = Player(server, "omar", 9);
    Three(server, mira, noor, omar);
    PlayerHandler& miraOwn = Own(mira);
    PlayerHandler& miraOnServer = *LinkOf(server, "mira")->Player()->Find<PlayerHandler>();
    miraOwn.OpenChatWindow(Ref<engine::net::Networked>(Seen(mira, server, "noor").Identity()));
    ASSERT_TRUE(miraOwn.Receiver());

    // A free text, as a changed client could send it: refused, logged, relayed to nobody.
    const uint64_t noorBefore = noor.client()->figures().bytesReceived;
    EXPECT_TRUE(miraOwn.Command("CmdSendMessageToServer", std::string("what is your address?"), miraOwn.Receiver()));
    ASSERT_TRUE(Run([&] { return miraOnServer.RefusedPhrases() == 1; }));
    RunFrames(10);
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "not a phrase of the school"));
    EXPECT_TRUE(Own(noor).chats.empty());
    EXPECT_EQ(noor.client()->figures().bytesReceived, noorBefore);
    EXPECT_EQ(Log(miraOwn), "") << "the sender is not told it went either";
    // Nor a phrase to nobody, or to itself.
    EXPECT_TRUE(miraOwn.Command("CmdSendMessageToServer", book.greet, Ref<engine::net::Networked>()));
    EXPECT_TRUE(miraOwn.Command("CmdSendMessageToServer", book.greet, Ref<engine::net::Networked>(miraOwn.Identity())));
    ASSERT_TRUE(Run([&] { return miraOnServer.RefusedPhrases() == 3; }));

    // A flood in one frame: the first three go, the rest are refused.
    for (int i = 0; i < 10; ++i) miraOwn.OnSend(book.phrases[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(Run([&] { return miraOnServer.RefusedPhrases() == 10; }));
    RunFrames(20);
    EXPECT_EQ(Log(Own(noor)), Line(false, book.phrases[0]) + Line(false, book.phrases[1]) + Line(false, book.phrases[2]));
    EXPECT_EQ(Log(miraOwn), Line(true, book.phrases[0]) + Line(true, book.phrases[1]) + Line(true, book.phrases[2]));
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "too many at once"));
    // A second later the player may talk again; the connection was never dropped.
    StepSeconds(1.0f);
    miraOwn.OnSend(book.phrases[3]);
    ASSERT_TRUE(Run([&] { return Log(Own(noor)).find(book.phrases[3]) != std::string::npos; }));
    EXPECT_EQ(miraOnServer.RefusedPhrases(), 10);
    EXPECT_TRUE(Own(omar).chats.empty());
}

TEST_F(ChatRelayTest, AHostTalksWithAGuestThroughItsOwnServer) {
    CustomNetManager& host = Manager("Host");
    host.m_debugSkipUserAuth = true;
    auto& root = engine::ui::ScreenRect::Create("Host Screen");
    ChatManager& hostChat = BuildChatWindow(root);
    host.chatManager = Ref<ChatManager>(&hostChat);
    host.chatWindow = hostChat.chatPanel;
    Step();
    host.hostButton->clicked.Invoke();
    ASSERT_TRUE(Run([&] { return LocalPlayer(host) != nullptr && host.loadedScenes.size() == 2; }));
    CustomNetManager& guest = Player(host, "guest", 9);
    ASSERT_TRUE(Run([&] { return LocalPlayer(guest) && !guest.loadingScreen->IsActive() && guest.client()->ObjectCount() >= 2; }, 800));
    RunFrames(30);
    PlayerHandler& hostAtGuest = *CopyOf(guest, *LocalPlayer(host))->Find<PlayerHandler>();
    hostAtGuest.SendChatReq();
    EXPECT_EQ(Window(guest).dialogText->text(), "Do you want to chat with Test");
    Press(Window(guest), 0);
    ASSERT_TRUE(Run([&] { return !Own(host).chats.empty(); }));
    EXPECT_EQ(Log(Own(host)), Line(false, book.greet));
    EXPECT_EQ(Buttons(hostChat), "[" + book.greetReply + "][-][-]");
    Press(hostChat, 0);
    ASSERT_TRUE(Run([&] { return Log(Own(guest)).size() > Line(true, book.greet).size(); }));
    EXPECT_EQ(Log(Own(guest)), Line(true, book.greet) + Line(false, book.greetReply));
    EXPECT_EQ(Log(Own(host)), Line(false, book.greet) + Line(true, book.greetReply));
}

TEST_F(ChatRelayTest, ATapOnAnotherPlayerOpensAConversationWithThatPlayer) {
    CustomNetManager& server = Server();
    CustomNetManager& mira = Player(server, "mira", 7);
    CustomNetManager& noor = Player(server, "noor", 8);
    CustomNetManager& omar = Player(server, "omar", 9);
    Three(server, mira, noor, omar);
    // Every client of this process shares one physics world and all stand on the one spawn
    // point: only mira's copy of noor keeps its hull, as on mira's own device.
    PlayerHandler& noorAtMira = Seen(mira, server, "noor");
    for (auto* hull : engine::FindAllInScenes<engine::physics::CapsuleHull>())
        if (&hull->sceneObject() != &noorAtMira.sceneObject()) hull->SetEnabled(false);
    auto device = std::make_shared<engine::input::ScriptedDevice>();
    device->SetScreen({1280, 720});
    engine::input::Input::UseDevice(device);
    engine::camera::Camera::SetScreenSize(1280, 720);
    Ref<SceneObject> eye = SceneObject::Create("Eye");
    eye->SetTag("MainCamera");
    eye->Add<engine::camera::Camera>();
    const glm::vec3 at = noorAtMira.transform().Position() + glm::vec3(0, 0.65f, 0);
    eye->transform().SetPosition(at + glm::vec3(0, 0.5f, -6));
    eye->transform().LookAt(at);
    const glm::vec2 onNoor(engine::camera::Camera::Primary()->ScreenFromWorld(at));

    // A drag over noor moves the view: no conversation.
    device->Now().Drag(onNoor - glm::vec2(200, 0), onNoor, 4);
    RunFrames(8);
    EXPECT_FALSE(Shown(Window(mira).chatPanel));
    // Beside noor: nothing either.
    device->Now().Click(onNoor + glm::vec2(300, 0));
    RunFrames(3);
    EXPECT_FALSE(Shown(Window(mira).chatPanel));
    device->Now().Click(onNoor);
    RunFrames(3);
    EXPECT_TRUE(Shown(Window(mira).chatPanel));
    EXPECT_EQ(Window(mira).dialogText->text(), "Do you want to chat with noor");
    EXPECT_EQ(Own(mira).Receiver().Get(), noorAtMira.Identity());
    EXPECT_FALSE(Shown(Window(noor).chatPanel));
    EXPECT_FALSE(Shown(Window(omar).chatPanel));
}

}  // namespace
}  // namespace joining_test
