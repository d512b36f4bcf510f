/*
 * Posts scores to a learning service, reads a page back through a state machine and checks what
 * the list box then shows: the rows, the selected student and the scroll position. Post stores one
 * score; ShowPage builds a graph whose variables carry the page and the position from one action
 * to the next, and runs it to its last state. Machines started in one test fill the same list, so
 * a second run meets the rows of the first. LeaderboardController::Setup comes before the first
 * Post, as it hands the controller the service's secret and address.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/ScrollBar.h"
#include "engine/ui/UiEvents.h"
#include "progress/LeaderboardController.h"
#include "progress/LeaderboardData.h"
#include "progress/SetLeaderboardListAction.h"
#include "tests/progress/ProgressTest.h"
#include "engine/core/Scenes.h"
#include "ui_controls/ControlBuilder.h"
#include "ui_controls/LeaderboardScreen.h"
#include "ui_controls/ListBoxControl.h"

namespace ui_controls::test {
namespace {

using engine::fsm::GraphBuilder;
using engine::fsm::Var;
using engine::ui::ScreenRect;

// The leaderboard list on an 800 x 600 screen, fed by the learning service.
class LeaderboardListTest : public pellowen::test::ProgressTest {
protected:
    LeaderboardListTest() : device(std::make_shared<engine::input::ScriptedDevice>()) {
        engine::input::Input::UseDevice(device);
        device->SetScreen({800, 600});
        Step();
        ScreenRect& canvas = ScreenRect::Create("canvas");
        canvas.sceneObject().Add<engine::ui::Canvas>();
        engine::SceneObject::Create("events")->Add<engine::ui::UiEvents>();
        list = &ControlBuilder::BuildListBox("Leaderboard", canvas, {100, 50}, {400, 500});
        Step();
    }

    // The request finishes in a callback, so this steps the engine until done is set. The callback
    // refers to the local done, which is one reason to wait here; the other is that scores arrive
    // one after another, in the order of the calls.
    void Post(const std::string& account, const std::string& student, const std::string& name, int score) {
        bool done = false;
        Start(pellowen::LeaderboardController::PostScore("Archery", account, student, name, "IE", "1,1,1,1,1", score,
                                                         [&](auto) { return done = true; }));
        StepUntil([&] { return done; });
    }

    // Fetches a page and shows it as a state machine would: fetch, fill, scroll.
    engine::fsm::StateMachine& ShowPage(int start, int limit, const std::string& account, const std::string& student) {
        GraphBuilder graph("leaderboard");
        // Position starts at -1, outside the 0 to 1 range of a scroll position, so a Fill that
        // never wrote it would show up in the checks.
        graph.Object("page").SceneObject("list").Array("scores", engine::fsm::ElementType::Object).Float("position", -1);
        graph.State("Fetch")
            .Action("GetLeaderboardScoreAction",
                    {{"leaderboard", "Archery"}, {"start", start}, {"limit", limit}, {"storeLeaderboard", Var("page")}})
            .On("FINISHED", "Fill");
        // Fill reads the page that Fetch stored, and writes both the scores array and the
        // position. Scroll then depends on that position, so the three states cannot change
        // places.
        graph.State("Fill")
            .Action("SetLeaderboardListAction", {{"leaderboard", Var("page")}, {"listBox", Var("list")},
                                                 {"scores", Var("scores")}, {"accountid", account},
                                                 {"currentStudent", student}, {"position", Var("position")}})
            .On("FINISHED", "Scroll");
        graph.State("Scroll")
            .Action("ListSelectByIndexAction", {{"listBox", Var("list")}, {"position", Var("position")}})
            .On("FINISHED", "Done");
        graph.State("Done");
        auto& machine = Machine(graph.Build());
        // The graph only declares the list variable. The real object has to be set before the
        // machine runs, or Fill and Scroll would have no list to work on.
        machine.Variables().SetSceneObject("list", &list->sceneObject());
        RunUntilState(machine, "Done");
        // Callers compare screen rectangles next, so layout and scrolling get a few frames to
        // settle.
        StepFrames(6);
        return machine;
    }

    // True only when the row's full height lies inside the view; a row cut by an edge counts as
    // out of view. The row must exist, as the index is not checked.
    bool InView(int row) const {
        const auto& r = static_cast<ScreenRect&>(list->Items()[static_cast<std::size_t>(row)]->transform()).screenRect();
        const auto& view = list->ScrollRect()->screenRect();
        return r.min.y >= view.min.y && r.max().y <= view.max().y;
    }

    std::shared_ptr<engine::input::ScriptedDevice> device;
    ListBoxControl* list = nullptr;
};

TEST_F(LeaderboardListTest, TheSignedInStudentsRowIsSelectedAndScrolledIntoView) {
    pellowen::LeaderboardController::Setup(Service().Secret(), Service().BaseUrl());
    // Thirty entries ranked by score: account 42's second student comes 21st.
    for (int i = 0; i < 30; ++i) {
        const bool signedIn = i == 20;
        // Scores fall by 10 per entry, so the posting order is also the ranking: entry 20 gets
        // 1000 - 200 = 800 and comes 21st, at row index 20.
        Post(signedIn ? "42" : std::to_string(100 + i), signedIn ? "2" : "1", "Student " + std::to_string(i), 1000 - 10 * i);
    }
    auto& machine = ShowPage(0, 30, "42", "2");
    ASSERT_EQ(list->Items().size(), 30u);
    EXPECT_EQ(list->SelectedIndex(), 20);
    EXPECT_EQ(list->SelectedIndexes(), std::vector<int32_t>{20});
    // The divisor is the number of entries less four, 30 - 4 = 26, which gives about 0.2308; 1 is
    // the top of the list and 0 the bottom.
    EXPECT_FLOAT_EQ(machine.Variables().GetFloat("position").value_or(-1), 1.0f - 20.0f / 26.0f);
    EXPECT_EQ(machine.Variables().GetArray("scores")->Length(), 30u);
    EXPECT_TRUE(InView(20));
    EXPECT_FALSE(InView(0));

    ListBoxLineItem& row = *list->Items()[20];
    // The value is the place on the page counted from one, so row index 20 holds 21. The list
    // finds rows by this value, which is why a second fill of the same page updates them instead
    // of adding more.
    EXPECT_EQ(row.Value(), "21");
    EXPECT_EQ(row.Text(), "Student 20");
    EXPECT_EQ(row.SubText(), "800");
    EXPECT_EQ(row.BadgeText(), "0");
    EXPECT_EQ(row.Country(), "IE");
    EXPECT_TRUE(Logged(engine::LogLevel::Info, "position.Value: 0.2307692"));

    // The same page again updates the thirty rows in place.
    ShowPage(0, 30, "42", "2");
    EXPECT_EQ(list->Items().size(), 30u);
}

TEST_F(LeaderboardListTest, ALaterPageIsNumberedFromOneAndAPageWithoutTheStudentStaysAtTheTop) {
    pellowen::LeaderboardController::Setup(Service().Secret(), Service().BaseUrl());
    for (int i = 0; i < 6; ++i) Post(std::to_string(200 + i), "1", "S" + std::to_string(i), 100 - i);
    // Start counts from zero: 2 skips S0 and S1, and a limit of 3 leaves S2 to S4. Account 999
    // posted nothing, so no row can match.
    auto& machine = ShowPage(2, 3, "999", "1");
    ASSERT_EQ(list->Items().size(), 3u);
    EXPECT_EQ(list->GetValueByIndex(0), "1");
    EXPECT_EQ(list->GetTextByIndex(0), "S2");
    EXPECT_EQ(list->SelectedIndex(), -1);
    EXPECT_FLOAT_EQ(machine.Variables().GetFloat("position").value_or(-1), 1.0f);
    EXPECT_TRUE(InView(0));
}

TEST(LeaderboardPosition, FollowsTheRowAndTheClamping) {
    using pellowen::Action::SetLeaderboardListAction;
    struct Case {
        int row, entries;
        float position;
    };
    // The expected numbers follow 1 - row / (entries - 4), held between 0 and 1. Row 9 of 10 gives
    // 1 - 9 / 6 = -0.5, held to 0. Row 2 of 3 has the negative divisor -1 and gives 3, held to 1.
    // With four entries the divisor is zero: row 0 stays at 1 and row 1 goes to 0.
    for (const Case& c : {Case{5, 10, 1.0f - 5.0f / 6.0f}, Case{0, 10, 1}, Case{9, 10, 0}, Case{2, 3, 1}, Case{0, 4, 1},
                          Case{1, 4, 0}, Case{0, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.row) + " of " + std::to_string(c.entries));
        EXPECT_FLOAT_EQ(SetLeaderboardListAction::PositionFor(c.row, c.entries), c.position);
    }
}

TEST_F(LeaderboardListTest, MissingInputsFinishWithoutTouchingTheList) {
    GraphBuilder graph("bad");
    graph.Object("page").SceneObject("list").Float("position", -1);
    // No leaderboard and no list box are given here. The action must still send FINISHED, or the
    // machine would never get to the Empty state.
    graph.State("Unset").Action("SetLeaderboardListAction", {{"position", Var("position")}}).On("FINISHED", "Empty");
    graph.State("Empty")
        .Action("SetLeaderboardListAction",
                {{"leaderboard", Var("page")}, {"listBox", Var("list")}, {"position", Var("position")}})
        .On("FINISHED", "Done");
    graph.State("Done");
    auto& machine = Machine(graph.Build());
    machine.Variables().SetSceneObject("list", &list->sceneObject());
    RunUntilState(machine, "Done");
    // No page in the variable: the list stays at the top.
    EXPECT_FLOAT_EQ(machine.Variables().GetFloat("position").value_or(-1), 1.0f);
    EXPECT_TRUE(list->Items().empty());

    // An empty page adds nothing and selects nothing.
    auto empty = std::make_shared<pellowen::LeaderboardData>();
    GraphBuilder again("empty");
    again.Object("page").SceneObject("list").Float("position", -1);
    again.State("Fill")
        .Action("SetLeaderboardListAction",
                {{"leaderboard", Var("page")}, {"listBox", Var("list")}, {"position", Var("position")}})
        .On("FINISHED", "Done");
    again.State("Done");
    auto& second = Machine(again.Build());
    second.Variables().SetSceneObject("list", &list->sceneObject());
    // Unlike the first machine, this one holds a real page object that has no entries, so the
    // action gets past a missing page and meets an empty one.
    second.Variables().SetObject("page", empty);
    RunUntilState(second, "Done");
    EXPECT_FLOAT_EQ(second.Variables().GetFloat("position").value_or(-1), 1.0f);
    EXPECT_TRUE(list->Items().empty());
}

// The screen from the content folder, against the real service: its flow fetches the page,
// fills the list and shows the signed-in student.
TEST_F(LeaderboardListTest, TheContentScreenShowsAPageOfTheService) {
    pellowen::LeaderboardController::Setup(Service().Secret(), Service().BaseUrl());
    // Entry 9 belongs to account 77, student 3, with a score of 500 - 9 = 491. That makes it
    // tenth, at row index 9, and the options below name the same student.
    for (int i = 0; i < 12; ++i)
        Post(i == 9 ? "77" : std::to_string(300 + i), i == 9 ? "3" : "1", "Pupil " + std::to_string(i), 500 - i);
    LeaderboardScreen::Options options;
    options.serviceUrl = Service().BaseUrl();
    options.secret = Service().Secret();
    options.leaderboard = "Archery";
    options.accountId = "77";
    options.currentStudent = "3";
    // The scene has to be registered under its name with these options before Load can find it.
    // SCHOOL_SOURCE_DIR must be a string literal, since the compiler joins it to the folder name.
    LeaderboardScreen::Register(SCHOOL_SOURCE_DIR "/content", options);
    ASSERT_NE(engine::Scenes::Load(LeaderboardScreen::kScene), nullptr);
    auto* flow = engine::SceneObject::FindNamed(LeaderboardScreen::kFlowObject);
    ASSERT_NE(flow, nullptr);
    auto& machine = *flow->Find<engine::fsm::StateMachine>();
    RunUntilState(machine, "Shown");
    StepFrames(6);
    // This is the list that the loaded scene holds, not the fixture's own, so InView cannot be
    // used and the bounds are compared by hand below.
    auto* shown = engine::SceneObject::FindNamed(LeaderboardScreen::kListObject)->Find<ListBoxControl>();
    ASSERT_EQ(shown->Items().size(), 12u);
    EXPECT_EQ(shown->GetTextByIndex(0), "Pupil 0");
    EXPECT_EQ(shown->SelectedIndex(), 9);
    EXPECT_EQ(shown->Title(), "Top students");
    const auto& row = static_cast<ScreenRect&>(shown->Items()[9]->transform()).screenRect();
    const auto& view = shown->ScrollRect()->screenRect();
    EXPECT_GE(row.min.y, view.min.y);
    EXPECT_LE(row.max().y, view.max().y);
    // Before the dot, engine is a member of the fixture; before the colons it is the namespace.
    EXPECT_TRUE(engine.NotLogged(engine::LogLevel::Error));
}

}  // namespace
}  // namespace ui_controls::test
