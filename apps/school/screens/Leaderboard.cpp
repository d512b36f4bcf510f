// The leaderboard in the app: the board's page from the learning service, with the student who
// plays selected and scrolled into view, in the app's look and with a way back home.
#include <filesystem>
#include <string>

#include "apps/school/Look.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "apps/school/screens/AppScreens.h"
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

}  // namespace

void RegisterLeaderboardScreen() {
    // The list boxes' shared band above the first row is for screens that put a header over the
    // rows inside the list; the app's lists start at their top, from the first screen on.
    ListBoxControl::OffsetTop = 0;
    ScreenRegistry::Register("leaderboard", [](ScreenContext& screen) {
        Session::ChooseFirstStudent();
        const Session& s = screen.session();
        ScreenRect& root = screen.root();

        LeaderboardScreen::Options options;
        options.serviceUrl = s.serviceUrl;
        options.secret = s.secret;
        options.accountId = std::to_string(s.accountId);
        options.currentStudent = std::to_string(s.studentSlot);
        options.parent = &root;
        options.background = Palette::Background;
        const LeaderboardScreen::Built built = LeaderboardScreen::Build(ContentFolder(), options);
        if (built.flow) screen.Keep(*built.flow);

        ScreenRect& back = Look::Box(root, "back", {0, 1}, {220, 84}, {140, -62});
        Look::Button(back, "Back", Palette::Sun).clicked.Add([&screen] { screen.Go("BACK"); });

        // Under the list, which hangs from the top of the screen.
        ScreenRect& stand = Look::Element(root, "standing", {0, 1}, {1, 1}, {40, -712}, {-40, -652});
        auto& standing = Look::Text(stand, "", TextSizes::Body, Palette::Ink);
        ScreenRect& said = Look::Element(root, "message", {0, 1}, {1, 1}, {200, -470}, {-200, -290});
        auto& message = Look::Text(said, "Loading the scores...", TextSizes::Heading, Palette::SoftInk);
        auto& watcher = root.sceneObject().Add<BoardMessage>();
        if (built.flow) watcher.flow = built.flow->Find<engine::fsm::StateMachine>();
        watcher.list = built.list;
        watcher.message = &message;
        watcher.standing = &standing;
        watcher.student = s.studentName;
    });
}

}  // namespace school
