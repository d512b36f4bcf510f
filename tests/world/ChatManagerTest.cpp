// The chat window on its own, built in the app's look: phrase pages, the dialog, the history.
// With SCHOOL_SHOTS_DIR set, a picture of a conversation is written there to be looked at.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/school/Look.h"
#include "engine/camera/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenScaler.h"
#include "tests/support/Harness.h"
#include "world/ChatManager.h"
#include "world/ChatPhraseButton.h"
#include "world/ChatWindow.h"
#include "world/NextButton.h"
#include "world/PhraseBook.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using school::Palette;
using Tovak::Quadrel::ChatManager;
using Tovak::Quadrel::ChatWindowLook;

// Drives a ChatManager with no network behind it: tests set its public fields, call its methods or
// fire its click events, then read back captions, panel states and scroll position. AppLook hands
// BuildChatWindow the factories and colours it builds with, and the fixture makes a fresh window
// under a scaled canvas for each test. Nothing is stepped during set-up, so a test can change
// fields before the first frame, which is when the chat's own start-up values settle. Most page
// checks go through Buttons(), which folds the visible state into one string.
ChatWindowLook AppLook() {
    ChatWindowLook look;
    look.panel = [](engine::ui::ScreenRect& r, engine::graphics::Color c) { school::Look::Panel(r, c); };
    // The return type is spelled out because a lambda without it would deduce a plain Label and
    // not the reference that Look::Text gives.
    look.text = [](engine::ui::ScreenRect& r, std::string_view t, float size, engine::graphics::Color c,
                   engine::ui::Label::Anchor a) -> engine::ui::Label& { return school::Look::Text(r, t, size, c, a); };
    look.button = [](engine::ui::ScreenRect& r, std::string_view caption,
                     engine::graphics::Color c) -> engine::ui::Button& { return school::Look::Button(r, caption, c); };
    look.window = Palette::Card;
    look.history = Palette::Background;
    look.ink = Palette::Ink;
    look.phrase = Palette::Teal;
    look.next = Palette::Sun;
    look.close = Palette::Coral;
    look.yes = Palette::Leaf;
    look.no = Palette::Coral;
    look.scrollBar = Palette::SoftInk;
    look.textSize = school::TextSizes::Body;
    look.historySize = school::TextSizes::Small;
    return look;
}

class ChatManagerTest : public engine::test::EngineTest {
protected:
    Ref<SceneObject> screen;
    // Not owned here: SetUp points it at the manager BuildChatWindow returns, which lives in the
    // scene under the screen object.
    ChatManager* chat = nullptr;

    void SetUp() override {
        engine::camera::Camera::SetScreenSize(1280, 720);
        auto& root = engine::ui::ScreenRect::Create("Screen");
        screen = Ref<SceneObject>(root.sceneObject());
        auto& scaler = screen->Add<engine::ui::ScreenScaler>();
        scaler.mode = engine::ui::ScreenScaler::Mode::FollowScreen;
        scaler.designSize = {1280, 720};
        screen->Add<engine::ui::Canvas>();
        chat = &Tovak::Quadrel::BuildChatWindow(root, AppLook());
    }
    // Replaces the list but redraws nothing; the buttons follow at the next ShowChatWindow or
    // ShuffleButton. Numbering starts at 0, so with three buttons page p begins at phrase 3p.
    void Phrases(int count) {
        chat->phrases.clear();
        for (int i = 0; i < count; ++i) chat->phrases.push_back("phrase " + std::to_string(i));
    }
    // One slot per button in order, "[-]" for a hidden one so that a leftover caption is not read,
    // and " >" at the end while the page button shows. A last page with one phrase reads "[phrase
    // 9][-][-] >".
    std::string Buttons() const {
        std::string out;
        for (auto& b : chat->buttonsOnScene)
            out += b->sceneObject().IsActive() ? "[" + b->buttonText->text() + "]" : "[-]";
        return out + (chat->nextButton->sceneObject().IsActive() ? " >" : "");
    }
    // Fires the click event itself, so no pointer position or input device is involved.
    void Next() { chat->nextButton->button->clicked.Invoke(); }
};

TEST_F(ChatManagerTest, StartsHiddenWithAsManyPhrasesAPageAsButtons) {
    // A deliberately wrong count, set before the first frame: start-up must replace it with the
    // three buttons that were built.
    chat->numButtons = 7;
    Step();
    EXPECT_EQ(chat->numButtons, 3);
    EXPECT_FALSE(chat->chatPanel->IsActive());
    EXPECT_FALSE(chat->dialogPanel->IsSwitchedOn());
    EXPECT_FALSE(chat->chatHistoryPanel->IsSwitchedOn());
    // The school's own phrases are the window's unless the scene gives others.
    EXPECT_EQ(chat->phrases, Tovak::Quadrel::PhraseBook::School().phrases);
    EXPECT_FALSE(chat->greet.empty());
    EXPECT_FALSE(chat->greetReply.empty());
}

TEST_F(ChatManagerTest, TenPhrasesOnThreeButtonsMakeFourPagesAndTheLastWraps) {
    // Set before the first frame, so this also shows that start-up keeps phrases already given.
    Phrases(10);
    Step();
    // The first flag picks greeting mode. When it is false the phrase pages show; when it is true,
    // the last flag chooses between the greeting (true) and the reply to it (false).
    chat->ShowChatWindow(false, nullptr, false);
    EXPECT_TRUE(chat->chatHistoryPanel->IsActive());
    EXPECT_EQ(Buttons(), "[phrase 0][phrase 1][phrase 2] >");
    Next();
    EXPECT_EQ(Buttons(), "[phrase 3][phrase 4][phrase 5] >");
    Next();
    EXPECT_EQ(Buttons(), "[phrase 6][phrase 7][phrase 8] >");
    Next();
    // Pages count from 0 while the logged maximum is a count: 10 phrases on 3 buttons give 4
    // pages, the last being page 3.
    EXPECT_EQ(chat->buttonPage, 3);
    EXPECT_EQ(Buttons(), "[phrase 9][-][-] >");
    EXPECT_TRUE(Logged(engine::LogLevel::Info, "max page: 4"));
    Next();
    EXPECT_EQ(chat->buttonPage, 0);
    EXPECT_EQ(Buttons(), "[phrase 0][phrase 1][phrase 2] >");

    // Opening shows page 0, while the page button goes on from the page it showed last.
    Next();
    chat->ShowChatWindow(false, nullptr, false);
    EXPECT_EQ(Buttons(), "[phrase 0][phrase 1][phrase 2] >");
    // The display is back on page 0 but the counter is still 1, so the next press moves to page 2,
    // which starts at phrase 6.
    EXPECT_EQ(chat->buttonPage, 1);
    Next();
    EXPECT_EQ(Buttons(), "[phrase 6][phrase 7][phrase 8] >");

    // Greeting modes: one button; the page button hides.
    chat->ShowChatWindow(true, nullptr, true);
    EXPECT_EQ(Buttons(), "[" + chat->greet + "][-][-]");
    chat->ShowChatWindow(true, nullptr, false);
    EXPECT_EQ(Buttons(), "[" + chat->greetReply + "][-][-]");
}

TEST_F(ChatManagerTest, PagesOfOtherPhraseCounts) {
    const struct {
        int phrases;
        std::vector<std::string> pages;  // as shown, from page 0 on, and the wrap after them
    } cases[] = {
        {7, {"[phrase 0][phrase 1][phrase 2] >", "[phrase 3][phrase 4][phrase 5] >", "[phrase 6][-][-] >",
             "[phrase 0][phrase 1][phrase 2] >"}},
        {3, {"[phrase 0][phrase 1][phrase 2]", "[phrase 0][phrase 1][phrase 2]"}},
        {2, {"[phrase 0][phrase 1][-]"}},
        {0, {"[-][-][-]", "[-][-][-]"}},
    };
    // Start-up has to be over before the lists are set, or the case of 0 phrases would be filled
    // with the school's own.
    Step();
    for (const auto& c : cases) {
        Phrases(c.phrases);
        // ShowChatWindow leaves the counter alone, and the previous case ends with it moved on: 7
        // phrases leave it at 1 after the wrap.
        chat->buttonPage = 0;
        chat->ShowChatWindow(false, nullptr, false);
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(Buttons(), c.pages[i]) << c.phrases << " phrases, page " << i;
            // Called directly because the page button is hidden when everything fits on one page.
            // With 3 phrases, turning must stay on page 0 and not reach an empty second page.
            chat->ShuffleButton(nullptr);
        }
    }
}

TEST_F(ChatManagerTest, TheHistoryScrollsToItsNewestLineTwoFramesAfterARefresh) {
    Step();
    chat->ShowChatWindow(false, nullptr, false);
    std::string log;
    // Sixty lines, to make the text taller than its panel and give the bar a range to move in.
    for (int i = 0; i < 30; ++i) log += "<align=right>Hello!</align>\n<align=left>Hi!</align>\n";
    chat->DisplayMessage(log);
    // Lets the scroll started by this first refresh finish; otherwise it would overwrite the 0.8
    // set next.
    StepFrames(2);
    chat->scrollBar->SetValue(0.8f);
    Step();
    ASSERT_NEAR(chat->scrollBar->value(), 0.8f, 1e-4f) << "the bar stays where it is put";
    chat->DisplayMessage(log + "<align=right>Bye!</align>");
    // The text changes at once; only the scroll to 0, the bottom, waits.
    EXPECT_EQ(chat->chatHistory->text(), log + "<align=right>Bye!</align>");
    Step();
    EXPECT_NEAR(chat->scrollBar->value(), 0.8f, 1e-4f) << "one frame later";
    Step();
    EXPECT_NEAR(chat->scrollBar->value(), 0.0f, 1e-4f);

    // Two refreshes in one frame: both run, the later text stays.
    chat->DisplayMessage("first");
    chat->DisplayMessage("second");
    StepFrames(2);
    EXPECT_EQ(chat->chatHistory->text(), "second");
    chat->ClearChat();
    EXPECT_EQ(chat->chatHistory->text(), "");
}

TEST_F(ChatManagerTest, SentLinesAreRightAlignedAndReceivedOnesLeft) {
    Step();
    chat->DisplayMessage("<align=right>Hello!</align>\n<align=left>Hi! Yes, let's play!</align>");
    const auto& runs = chat->chatHistory->runs();
    std::vector<std::pair<std::string, engine::ui::TextAlign>> aligned;
    // Line breaks between the aligned parts can form runs of their own, so runs holding nothing
    // but newlines are left out.
    for (const auto& run : runs)
        if (run.align && run.text.find_first_not_of("\n") != std::string::npos) aligned.emplace_back(run.text, *run.align);
    ASSERT_EQ(aligned.size(), 2u);
    EXPECT_EQ(aligned[0].first, "Hello!");
    EXPECT_EQ(aligned[0].second, engine::ui::TextAlign::Right);
    EXPECT_EQ(aligned[1].first, "Hi! Yes, let's play!");
    EXPECT_EQ(aligned[1].second, engine::ui::TextAlign::Left);
}

TEST_F(ChatManagerTest, EachDialogReplacesTheAnswersOfThePreviousOne) {
    Step();
    chat->ShowChatWindow(false, nullptr, false);
    int first = 0, second = 0, no = 0;
    chat->ShowDialog("one?", [&] { ++first; }, [&] { ++no; });
    EXPECT_FALSE(chat->chatHistoryPanel->IsSwitchedOn());
    EXPECT_TRUE(chat->dialogPanel->IsActive());
    // No third argument: the no-action of "one?" must be dropped too, which the press of No
    // further down checks.
    chat->ShowDialog("two?", [&] { ++second; });
    EXPECT_EQ(chat->dialogText->text(), "two?");
    chat->Yes->clicked.Invoke();
    EXPECT_EQ(first, 0) << "an earlier yes-action runs no more";
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(chat->dialogPanel->IsSwitchedOn());
    EXPECT_FALSE(chat->chatHistoryPanel->IsSwitchedOn()) << "answering does not bring the history back";
    chat->ShowDialog("three?", [&] { ++second; });
    chat->No->clicked.Invoke();
    EXPECT_EQ(no, 0) << "no no-action was given this time";
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(chat->dialogPanel->IsSwitchedOn());

    // The close button asks; no keeps the window, yes hides it.
    chat->closeButton->clicked.Invoke();
    EXPECT_EQ(chat->dialogText->text(), "Want to end chat?");
    chat->No->clicked.Invoke();
    EXPECT_TRUE(chat->chatPanel->IsActive());
    chat->closeButton->clicked.Invoke();
    chat->Yes->clicked.Invoke();
    EXPECT_FALSE(chat->chatPanel->IsActive());
    // Still 1: the closing question put its own yes-action in place of the one left from "three?".
    EXPECT_EQ(second, 1);
}

TEST_F(ChatManagerTest, APictureOfAConversation) {
    const char* out = std::getenv("SCHOOL_SHOTS_DIR");
    if (!out) GTEST_SKIP() << "set SCHOOL_SHOTS_DIR to write the picture";
    auto target = engine::render::OffscreenTarget::Create({1280, 720});
    ASSERT_TRUE(target) << target.error();
    // Declared after the target it draws into, so it is destroyed first.
    auto renderer = engine::render::Renderer::Create(**target);
    ASSERT_TRUE(renderer) << renderer.error();
    (*renderer)->AttachToFrameLoop();
    Step();
    const auto& book = Tovak::Quadrel::PhraseBook::School();
    chat->ShowChatWindow(false, nullptr, false);
    // Needs a school book of at least 12 phrases, since index 11 is read.
    chat->DisplayMessage("<align=right>" + book.greet + "</align>\n<align=left>" + book.greetReply +
                         "</align>\n<align=right>" + book.phrases[4] + "</align>\n<align=left>" + book.phrases[11] +
                         "</align>");
    // The history needs two frames to scroll to its newest line; the others leave time for that to
    // be drawn.
    StepFrames(4);
    auto pixels = (*renderer)->ReadPixels();
    ASSERT_TRUE(pixels) << pixels.error();
    std::filesystem::create_directories(out);
    const std::string file = (std::filesystem::path(out) / "chat-conversation.png").string();
    auto png = (*pixels)->EncodeToPng();
    ASSERT_TRUE(png);
    // Binary mode keeps the PNG bytes unchanged on platforms that translate newlines, and the
    // temporary stream closes the file at the end of the statement.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

}  // namespace
