// The leaderboard in the app: the board's page from the learning service, with the student who
// plays selected and scrolled into view, in the app's look and with a way back home.
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "apps/school/Look.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "apps/school/screens/AppScreens.h"
#include "apps/school/screens/GameResults.h"
#include "engine/fsm/StateMachine.h"
#include "ui_controls/LeaderboardScreen.h"
#include "ui_controls/ListBoxControl.h"

namespace school {

std::filesystem::path ContentFolder();

namespace {

using engine::ui::ScreenRect;

// Tells the child where they stand, or what the empty list means: still coming, nobody played
// yet, or the service did not answer. The flow ends in its last state in every case; only the
// page variable tells a page that came back empty from one that never came.
class BoardMessage : public engine::Component {
public:
    engine::Ref<engine::fsm::StateMachine> flow;
    engine::Ref<ListBoxControl> list;
    engine::Ref<engine::ui::Label> message;
    engine::Ref<engine::ui::Label> standing;
    std::string student;  // the name of the student who plays

protected:
    void OnFrame() override {
        if (settled_ || !message) return;
        if (!flow || !list) return Say("The leaderboard could not be shown.");
        if (flow->ActiveStateName() != LeaderboardScreen::kShownState) return;
        if (!list->Items().empty()) {
            Stand();
            return Say("");
        }
        const auto page = flow->Variables().GetObject("page");
        Say(page && *page ? "No scores yet. Play a game to be the first!"
                          : "The leaderboard could not be loaded. Try again later.");
    }

private:
    void Stand() {
        if (!standing || student.empty()) return;
        const int row = list->SelectedIndex();
        if (row < 0) {
            standing->SetText(student + " is not on this board yet. Play a game to get on it!");
            return;
        }
        const std::string points = list->GetSubTextByIndex(row);
        standing->SetText(student + " is number " + list->GetValueByIndex(row) + ", with " + points +
                          (points == "1" ? " point." : " points."));
    }
    void Say(const std::string& text) {
        message->SetText(text);
        settled_ = true;
    }
    bool settled_ = false;
};

// The games' boards, one tab each; the one shown is kept for the next visit.
struct Board {
    const char* name;  // as the games post their scores
    const char* caption;
    engine::graphics::Color colour;
};
constexpr Board kBoards[] = {
    {"word-search", "Word search", Palette::Teal},
    {"memory-cards", "Memory cards", Palette::Coral},
    {"letter-tracing", "Letter tracing", Palette::Plum},
};
std::size_t shownBoard = 0;

// Shows one game's board at a time: choosing another tab takes the shown board and its flow
// down and builds the chosen one in their place.
class BoardChooser : public engine::Component {
public:
    ScreenContext* screen = nullptr;
    engine::ui::Label* message = nullptr;
    engine::ui::Label* standing = nullptr;
    struct Tab {
        engine::ui::Button* button;
        engine::ui::Label* caption;
    };
    std::vector<Tab> tabs;

    void Show(std::size_t board) {
        shownBoard = board;
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            // The chosen tab cannot be pressed again and shows in its full colour.
            const engine::graphics::Color full = kBoards[i].colour;
            const engine::graphics::Color pale = engine::graphics::Color::Lerp(full, engine::graphics::Color::White(), 0.6f);
            engine::ui::Button& b = *tabs[i].button;
            b.restTint = pale;
            b.hoverTint = b.focusTint = engine::graphics::Color::Lerp(full, engine::graphics::Color::White(), 0.4f);
            b.offTint = full;
            b.SetUsable(i != board);
            tabs[i].caption->SetColor(i == board ? Look::TextOn(full) : Palette::Ink);
        }
        if (shown_) engine::Destroy(*shown_);
        if (flow_) engine::Destroy(*flow_);

        const Session& s = screen->session();
        LeaderboardScreen::Options options;
        options.serviceUrl = s.serviceUrl;
        options.secret = s.secret;
        options.leaderboard = kBoards[board].name;
        options.title = kBoards[board].caption;
        options.accountId = std::to_string(s.accountId);
        options.currentStudent = std::to_string(s.studentSlot);
        options.parent = &screen->root();
        options.background = engine::graphics::Color::Clear();
        // Upright, the list takes the screen's width under a row of tabs, in narrower columns.
        if (screen->portrait()) options.description = "leaderboard-portrait.json";
        const LeaderboardScreen::Built built = LeaderboardScreen::Build(ContentFolder(), options);
        shown_ = built.root;
        flow_ = built.flow;
        if (built.flow) screen->Keep(*built.flow);
        // Over the backdrop, under the messages that speak over an empty list.
        if (built.root) built.root->transform().SetIndexInParent(1);

        message->SetText("Loading the scores...");
        standing->SetText("");
        auto& watcher = built.root ? built.root->Add<BoardMessage>() : sceneObject().Add<BoardMessage>();
        if (built.flow) watcher.flow = built.flow->Find<engine::fsm::StateMachine>();
        watcher.list = built.list;
        watcher.message = message;
        watcher.standing = standing;
        watcher.student = s.studentName;
    }

private:
    engine::Ref<engine::SceneObject> shown_, flow_;
};

}  // namespace

void RegisterLeaderboardScreen() {
    // The list boxes' shared band above the first row is for screens that put a header over the
    // rows inside the list; the app's lists start at their top, from the first screen on.
    ListBoxControl::OffsetTop = 0;
    // The board shown last is kept while the app runs; an app that starts opens the first.
    shownBoard = 0;
    ScreenRegistry::Register("leaderboard", [](ScreenContext& screen) {
        Session::ChooseFirstStudent();
        ScreenRect& root = screen.root();
        Look::Backdrop(root);

        BackButton(root, screen);
        const bool upright = screen.portrait();

        auto& chooser = root.sceneObject().Add<BoardChooser>();
        chooser.screen = &screen;
        for (std::size_t i = 0; i < std::size(kBoards); ++i) {
            const float n = static_cast<float>(i);
            ScreenRect& tab = upright ? Look::Box(root, std::string("board ") + kBoards[i].name, {0.5f, 1}, {220, 88},
                                                  {(n - 1) * 232, -176})
                                      : Look::Box(root, std::string("board ") + kBoards[i].name, {0, 1}, {260, 96},
                                                  {160, -200 - 116 * n});
            auto& button = Look::Button(tab, kBoards[i].caption, kBoards[i].colour, upright ? TextSizes::Small : TextSizes::Body);
            button.clicked.Add([&chooser, i] { chooser.Show(i); });
            chooser.tabs.push_back({&button, tab.sceneObject().FindBelow<engine::ui::Label>()});
        }

        // Under the list, which hangs from the top of the screen.
        ScreenRect& stand = upright ? Look::Element(root, "standing", {0, 1}, {1, 1}, {30, -1250}, {-30, -1130})
                                    : Look::Element(root, "standing", {0, 1}, {1, 1}, {300, -712}, {-40, -652});
        chooser.standing = &Look::Text(stand, "", TextSizes::Body, Palette::Ink);
        ScreenRect& said = upright ? Look::Element(root, "message", {0, 1}, {1, 1}, {60, -700}, {-60, -400})
                                   : Look::Element(root, "message", {0, 1}, {1, 1}, {340, -470}, {-60, -290});
        chooser.message = &Look::Text(said, "", TextSizes::Heading, Palette::SoftInk);
        chooser.Show(shownBoard < std::size(kBoards) ? shownBoard : 0);
    });
}

}  // namespace school
