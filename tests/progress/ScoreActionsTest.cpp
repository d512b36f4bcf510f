/*
 * Runs the score actions inside small state machines, as a graph would, and looks at the variables
 * they fill and the requests they cause. RunAction builds a machine with one working state and
 * waits until it has moved on, so every use of it also checks that the action finishes. Most tests
 * answer from the loopback server with chosen replies; the last one posts to the real service
 * in-process and reads the scores back. Each test needs its own leaderboard setup, as the first
 * one stays in force.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/DataObject.h"
#include "progress/LeaderboardController.h"
#include "progress/LeaderboardData.h"
#include "progress/ScoreData.h"
#include "tests/progress/ProgressTest.h"
#include "tests/support/LoopbackServer.h"

namespace pellowen {
namespace {

using engine::fsm::GraphBuilder;
using engine::fsm::Var;

class ScoreActionsTest : public test::ProgressTest {
protected:
    // One state running `action` with `fields`, then "Done"; `prepare` sets the variables
    // before the first frame.
    engine::fsm::StateMachine& RunAction(const std::string& action, engine::fsm::FieldSettings fields,
                                         const std::function<void(GraphBuilder&)>& variables = {},
                                         const std::function<void(engine::fsm::Variables&)>& prepare = {}) {
        // Variables are declared before the state that refers to them through Var. The machine is
        // returned so that the caller can read them after the action is done.
        GraphBuilder graph(action);
        if (variables) variables(graph);
        graph.State("Run").Action(action, fields).On("FINISHED", "Done").State("Done");
        auto& machine = Machine(graph.Build());
        // The values belong to the built machine, not to the graph, so they can't be set before
        // this point; the frames that carry out the action come after it.
        if (prepare) prepare(machine.Variables());
        // FINISHED is the sole way into Done. An action that never sends it makes the wait give up
        // and fail the test.
        RunUntilState(machine, "Done");
        return machine;
    }

    // Returns after the action has finished, so consecutive posts reach the server in the order
    // they are written.
    void Post(const std::string& username, const std::string& student, const std::string& name, int score) {
        RunAction("AddScoreAction", {{"leaderboard", "Archery"}, {"username", username}, {"student", student},
                                     {"studentName", name}, {"country", "FR"}, {"avatar", "1,1,1,1,1"},
                                     {"score", score}});
    }

    engine::test::LoopbackServer server;
};

TEST_F(ScoreActionsTest, SetupLeaderboardTakesEffectOnlyWithBothValuesAndOnlyOnce) {
    // Each of the first two calls lacks one of the two values and must leave no controller behind,
    // not one that is half set up.
    RunAction("SetupLeaderboard", {{"secret", ""}, {"url", server.Url("/")}});
    RunAction("SetupLeaderboard", {{"secret", "s3cret"}, {"url", ""}});
    EXPECT_EQ(LeaderboardController::Instance(), nullptr);
    RunAction("SetupLeaderboard", {{"secret", "s3cret"}, {"url", server.Url("/")}});
    // Complete but late: the address checked at the end is still the one from the call before.
    RunAction("SetupLeaderboard", {{"secret", "other"}, {"url", "http://127.0.0.1:1/"}});
    ASSERT_NE(LeaderboardController::Instance(), nullptr);
    EXPECT_EQ(LeaderboardController::Instance()->ServerURL(), server.Url("/"));
}

TEST_F(ScoreActionsTest, WithoutALeaderboardOrAnAccountTheActionsFinishAtOnce) {
    // With the controller in place, a missing request can be put down to the empty fields and not
    // to a missing setup.
    LeaderboardController::Setup("s3cret", server.Url("/"));
    RunAction("AddScoreAction", {{"leaderboard", ""}, {"username", "42"}});
    RunAction("AddScoreAction", {{"leaderboard", "Archery"}, {"username", ""}});
    // Fields that are not set at all count like empty ones.
    RunAction("AddScoreAction", {});
    RunAction("GetStudentScoreAction", {{"leaderboard", ""}, {"username", "42"}, {"student", "1"}});
    RunAction("GetLeaderboardScoreAction", {{"leaderboard", ""}});
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(ScoreActionsTest, AFailedRequestLeavesTheOutputsAsTheyWereAndStillFinishes) {
    LeaderboardController::Setup("s3cret", server.Url("/"));
    for (const char* path : {"//add.php", "//get.php", "//all2.php"}) server.Reply("GET", path, 500, "down");
    // One known object serves as the old value of both object variables. Comparing pointers later
    // shows that they were neither cleared nor replaced.
    auto before = std::make_shared<engine::DataObject>("before");
    // Three different numbers, none of them zero, so that resetting an output or mixing two up
    // would show.
    auto variables = [](GraphBuilder& graph) {
        graph.Object("store").Object("data").Int("score", 99).Int("badge", 98).Int("position", 97);
    };
    auto prepare = [&](engine::fsm::Variables& vars) {
        vars.SetObject("store", before);
        vars.SetObject("data", before);
    };
    // Has no outputs to look at; what counts is that it reaches Done despite the 500.
    Post("42", "1", "Ann", 5);

    auto& student = RunAction("GetStudentScoreAction",
                              {{"leaderboard", "Archery"}, {"username", "42"}, {"student", "1"},
                               {"scoreData", Var("data")}, {"score", Var("score")}, {"badge", Var("badge")},
                               {"position", Var("position")}},
                              variables, prepare);
    EXPECT_EQ(student.Variables().GetInt("score"), 99);
    EXPECT_EQ(student.Variables().GetInt("badge"), 98);
    EXPECT_EQ(student.Variables().GetInt("position"), 97);
    EXPECT_EQ(*student.Variables().GetObject("data"), before);

    auto& page = RunAction("GetLeaderboardScoreAction", {{"leaderboard", "Archery"}, {"storeLeaderboard", Var("store")}},
                           variables, prepare);
    EXPECT_EQ(*page.Variables().GetObject("store"), before);

    // Three actions, three requests: a failed one is not sent again. They run one after another,
    // so the page request is at index 2.
    EXPECT_EQ(server.RequestCount(), 3u);
    // The page size the designer left unset.
    EXPECT_EQ(server.Requests()[2].target, "//all2.php?leaderboard=Archery&start=0&limit=20");
}

TEST_F(ScoreActionsTest, LeavingTheStateWhileTheReplyIsOnItsWayDropsTheReply) {
    LeaderboardController::Setup("s3cret", server.Url("/"));
    server.Reply("GET", "//all2.php", 200, R"({"count":1,"leaderboard":"Archery","results":"{\"score\":3}"})");
    // Holds the answer back so that the state can be left while the request is still open.
    server.HoldReplies();
    GraphBuilder graph("page");
    // BACK is a global transition, so it leads out of Run without that state having to name it.
    graph.Object("store")
        .State("Run").Action("GetLeaderboardScoreAction", {{"leaderboard", "Archery"}, {"storeLeaderboard", Var("store")}})
        .On("FINISHED", "Done")
        .State("Done").State("Back")
        .Global("BACK", "Back");
    auto& machine = Machine(graph.Build());
    // Waits until the request has really arrived; sending BACK earlier might leave before there is
    // a reply to drop.
    StepUntil([&] { return server.RequestCount() == 1; });
    machine.SendEvent("BACK");
    server.ReleaseReplies();
    // Measured in time and not in frames, because the released reply crosses a real connection.
    // The wait gives it the chance to arrive and do harm before the checks.
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    StepUntil([&] { return std::chrono::steady_clock::now() > later; });
    EXPECT_EQ(machine.ActiveStateName(), "Back");
    // The variable never had a value, so null shows that the late reply was not stored.
    EXPECT_EQ(*machine.Variables().GetObject("store"), nullptr);
}

TEST_F(ScoreActionsTest, PostedScoresComeBackAsAStudentsStandingAndAsAPage) {
    // Uses the service's own secret, so that the hash sent with each post fits the one it works
    // out.
    LeaderboardController::Setup(Service().Secret(), Service().BaseUrl());
    Post("42", "1", "Ann", 30);
    Post("42", "2", "Bo", 50);
    Post("43", "1", "Cy", 40);

    auto& student = RunAction("GetStudentScoreAction",
                              {{"leaderboard", "Archery"}, {"username", "42"}, {"student", "1"},
                               {"scoreData", Var("data")}, {"score", Var("score")}, {"badge", Var("badge")},
                               {"position", Var("position")}},
                              [](GraphBuilder& graph) { graph.Object("data").Int("score").Int("badge").Int("position"); });
    EXPECT_EQ(student.Variables().GetInt("score"), 30);
    // By score the order is Bo 50, Cy 40, Ann 30, which puts Ann third; positions count from 1 and
    // across accounts.
    EXPECT_EQ(student.Variables().GetInt("position"), 3);
    auto data = std::dynamic_pointer_cast<ScoreData>(*student.Variables().GetObject("data"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->studentName, "Ann");
    EXPECT_EQ(data->username, "42");

    auto& page = RunAction("GetLeaderboardScoreAction",
                           {{"leaderboard", "Archery"}, {"start", 1}, {"limit", 5}, {"storeLeaderboard", Var("store")}},
                           [](GraphBuilder& graph) { graph.Object("store"); });
    auto board = std::dynamic_pointer_cast<LeaderboardData>(*page.Variables().GetObject("store"));
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->leaderboard, "Archery");
    // Counts all the scores on the leaderboard, not the entries of this page.
    EXPECT_EQ(board->count, 3);
    std::vector<std::string> names;
    for (const auto& entry : board->results) names.push_back(entry->studentName);
    // Start counts from 0, so 1 skips Bo; the limit of 5 is more than the two entries left.
    EXPECT_EQ(names, (std::vector<std::string>{"Cy", "Ann"}));
}

}  // namespace
}  // namespace pellowen
