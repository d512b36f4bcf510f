// The demo's parent session, run from its graph file on the frame loop against a fresh
// learning service, the way school-demo runs it.
#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "accounts/DownloadAccountInfoAction.h"
#include "progress/LeaderboardController.h"
#include "social/UpdateRefererCount.h"
#include "apps/school-demo/FlowRunner.h"
#include "apps/school-demo/Transcript.h"
#include "engine/fsm/StateMachine.h"
#include "engine/web/Transport.h"
#include "progress/LeaderboardData.h"
#include "service/LearningService.h"
#include "tests/support/Harness.h"

namespace {

// The build passes SCHOOL_SOURCE_DIR as a string literal, so the two literals join at compile time
// into the graph's path in the source tree.
constexpr const char* kFlow = SCHOOL_SOURCE_DIR "/content/flows/parent_session.json";
constexpr const char* kSecret = "integration secret";

// What one run leaves for the checks. The machine is borrowed from the runner, which is gone by
// the time a test reads it, so the machine has to outlive the runner. It stays null if the graph
// did not load.
struct SessionRun {
    demo::FlowOutcome outcome;
    std::optional<demo::FailedStep> failure;
    std::string transcript;
    engine::fsm::StateMachine* machine = nullptr;

    // The fallbacks "?" and -1 turn a missing variable into a failed comparison. Neither accessor
    // checks machine for null.
    std::string Text(const char* name) const { return machine->Variables().GetText(name).value_or("?"); }
    int Int(const char* name) const { return machine->Variables().GetInt(name).value_or(-1); }
};

// The members are public because the arrange lambdas of the failure cases are not members, yet use
// service_ and Session(). Two sessions in one case share the service, its database and the
// settings, so the second finds the account the first registered.
class ParentSessionTest : public engine::test::EngineTest {
public:
    void SetUp() override {
        // The leaderboard client and the signed-in account are the process's; each case starts
        // without those of the cases before, as a new process would.
        pellowen::LeaderboardController::Forget();
        pellowen::Action::DownloadAccountInfoAction::AccountInfo = nullptr;
        pellowen::Action::DownloadAccountInfoAction::AccountIdInt = 0;
        UpdateRefererCount::refererCount = 0;
        // The suffix makes a sibling of the engine's data directory, not a folder inside it, so
        // the service's database stays apart from the device's files.
        serviceDir_ = engine.dataDir() + "-service";
        std::filesystem::create_directories(serviceDir_);
        learning::ServiceOptions options;
        options.db = (serviceDir_ / "service.db").string();
        options.secret = kSecret;
        options.fastPasswordHashing = true;
        auto started = learning::LearningService::Start(options);
        // A failed ASSERT leaves SetUp with service_ still null. The test body is then skipped but
        // TearDown still runs, hence its null check.
        ASSERT_TRUE(started) << started.error;
        service_ = std::move(started.service);
        settings_.serviceUrl = service_->BaseUrl();
        settings_.secret = kSecret;
        settings_.password = "first password";
        settings_.framesPerSecond = 250;
        settings_.timeoutSeconds = 60;
    }
    void TearDown() override {
        pellowen::LeaderboardController::Forget();
        // Client connections are closed before the service stops, and the service stops before the
        // directory with its database is removed. The error_code overload keeps a failed removal
        // from throwing.
        engine::web::Transport::CloseIdleConnections();
        if (service_) service_->Stop();
        std::error_code ignored;
        std::filesystem::remove_all(serviceDir_, ignored);
    }

    SessionRun Session() {
        SessionRun run;
        auto graph = demo::FlowRunner::Load(kFlow);
        EXPECT_TRUE(graph) << graph.error();
        // Session returns a value, so a fatal ASSERT cannot be used in it; the caller gets a run
        // with a null machine instead.
        if (!graph) return run;
        std::ostringstream out;
        {
            // The inner block destroys the runner and then the transcript before out is read, so
            // the failure and the machine pointer have to be taken inside it.
            demo::Transcript transcript(out);
            demo::FlowRunner runner(transcript);
            run.outcome = runner.Run(*graph, settings_);
            run.failure = transcript.Failure();
            run.machine = runner.Machine();
        }
        run.transcript = out.str();
        return run;
    }

    std::unique_ptr<learning::LearningService> service_;
    std::filesystem::path serviceDir_;
    demo::FlowSettings settings_;
};

// The page holds this account's students by name; avatars as the account has them.
void ExpectOwnStudentsOnTheBoard(const SessionRun& run) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(run.machine, nullptr);
    auto object = run.machine->Variables().GetObject("page");
    ASSERT_TRUE(object.has_value());
    auto page = std::dynamic_pointer_cast<pellowen::LeaderboardData>(*object);
    ASSERT_NE(page, nullptr) << "no leaderboard page in the flow's variable";
    // A multiset keeps duplicates, so a second "Ada" for this account would fail the comparison. A
    // plain set would hide it.
    std::multiset<std::string> names;
    for (const auto& entry : page->results) {
        if (entry->username != run.Text("accountIdText")) continue;
        names.insert(entry->studentName);
        if (entry->studentName == "Ben") {
            EXPECT_EQ(entry->avatar, "2,4,1,3,5");
        }
    }
    EXPECT_EQ(names, (std::multiset<std::string>{"Ada", "Ben", "Cleo"}));
}

TEST_F(ParentSessionTest, RegistersTheParentAndASecondRunLogsInToIt) {
    const SessionRun first = Session();
    ASSERT_EQ(first.outcome.status, 0) << first.outcome.problem << "\n" << first.transcript;
    EXPECT_EQ(first.outcome.finalState, "Done");
    EXPECT_TRUE(first.machine->Variables().GetBool("registered").value_or(false));
    ExpectOwnStudentsOnTheBoard(first);
    EXPECT_EQ(first.Int("referer"), 1);
    // Restored from the service after the device forgot it.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(engine.dataDir()) / "Student1.dat"));
    EXPECT_EQ(first.Int("restoredPoints"), 120);
    EXPECT_EQ(first.Text("restoredName"), "Ada");
    EXPECT_TRUE(engine.NotLogged(engine::LogLevel::Warning));
    EXPECT_TRUE(engine.NotLogged(engine::LogLevel::Error));

    // The second run opens new connections, as a restarted app would.
    ASSERT_TRUE(engine::web::Transport::CloseIdleConnections());
    const SessionRun second = Session();
    ASSERT_EQ(second.outcome.status, 0) << second.outcome.problem << "\n" << second.transcript;
    EXPECT_EQ(second.outcome.finalState, "Done");
    // The fallback is the value that fails: true here, false in the first run's check, so an unset
    // variable cannot pass either.
    EXPECT_FALSE(second.machine->Variables().GetBool("registered").value_or(true));
    // Equal ids show a login to the same account. The first run's machine is read here after the
    // second run, so it must still exist.
    EXPECT_EQ(second.Text("accountIdText"), first.Text("accountIdText"));
    // One entry per student, not one per run.
    ExpectOwnStudentsOnTheBoard(second);
    EXPECT_EQ(second.Int("referer"), 2);
}

struct Failing {
    const char* name;
    // Runs after SetUp, with the service up, and before the session under test. The settings come
    // by reference, so changes reach that session.
    std::function<void(ParentSessionTest&, demo::FlowSettings&)> arrange;
    const char* failedStep;
};

// Names the case in test output instead of its bytes.
void PrintTo(const Failing& value, std::ostream* out) { *out << value.name; }

class ParentSessionFailureTest : public ParentSessionTest, public ::testing::WithParamInterface<Failing> {};

TEST_P(ParentSessionFailureTest, StopsAtTheFailingStepWithAFailureStatus) {
    GetParam().arrange(*this, settings_);
    const SessionRun run = Session();
    EXPECT_EQ(run.outcome.status, 1) << run.transcript;
    EXPECT_EQ(run.outcome.finalState, "Failed");
    ASSERT_TRUE(run.failure.has_value()) << run.transcript;
    EXPECT_EQ(run.failure->title, GetParam().failedStep) << run.transcript;
    EXPECT_FALSE(run.outcome.problem.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ParentSessionFailureTest,
    ::testing::Values(
        Failing{"NoServiceAtTheAddress",
                [](ParentSessionTest& test, demo::FlowSettings&) {
                    engine::web::Transport::CloseIdleConnections();
                    // TearDown calls Stop again on this same object, so Stop has to accept a
                    // second call.
                    test.service_->Stop();
                },
                "Download the registration form"},
        Failing{"AnotherPasswordForTheRegisteredParent",
                [](ParentSessionTest& test, demo::FlowSettings& settings) {
                    // This session registers the parent with "first password"; only then is the
                    // password changed, so the next session is refused at the login step.
                    ASSERT_EQ(test.Session().outcome.status, 0);
                    settings.password = "another password";
                },
                "Log in"},
        Failing{"AWrongLeaderboardSecret",
                [](ParentSessionTest&, demo::FlowSettings& settings) { settings.secret = "not the secret"; },
                "Post a score for each student"}),
    [](const ::testing::TestParamInfo<Failing>& tested) { return tested.param.name; });

}  // namespace
