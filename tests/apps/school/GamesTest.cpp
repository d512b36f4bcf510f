// The games in the app, played through the app's own input path against the real learning
// service: a finished game lands the student's score on the game's leaderboard and their
// progress on the service.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "apps/school/SchoolApp.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "apps/school/screens/GameResults.h"
#include "engine/camera/Camera.h"
#include "engine/camera/LineRenderer.h"
#include "engine/core/AppFolders.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/routine/Routine.h"
#include "engine/ui/ScreenRect.h"
#include "engine/web/Transport.h"
#include "engine/fsm/StateMachine.h"
#include "minigames/MemoryGameScript.h"
#include "minigames/WordSearch.h"
#include "minigames/WordSearchScreen.h"
#include "minigames/WritingHandler.h"
#include "progress/LeaderboardController.h"
#include "tests/apps/school/TestService.h"
#include "tests/support/Harness.h"

namespace school {
namespace {

constexpr const char* kSecret = "games test secret";
constexpr float kFrame = 1.0f / 60.0f;

class AppGames : public engine::test::EngineTest {
protected:
    void SetUp() override {
        service = school::test::StartTestService(engine.dataDir() + "-service", kSecret);
        ASSERT_TRUE(service);
    }
    void TearDown() override {
        app.reset();
        engine::web::Transport::CloseIdleConnections();
        if (service) service->Stop();
    }

    void Open(const std::string& screen) {
        device = std::make_shared<engine::input::ScriptedDevice>();
        device->SetScreen(kSize);
        engine::input::Input::UseDevice(device);
        engine::camera::Camera::SetScreenSize(kSize.x, kSize.y);
        auto t = engine::render::OffscreenTarget::Create(kSize);
        ASSERT_TRUE(t) << t.error();
        target = std::move(*t);
        AppSettings settings;
        settings.serviceUrl = service->BaseUrl();
        settings.secret = kSecret;
        settings.password = "family password";
        settings.screen = screen;
        auto started = SchoolApp::Start(*target, settings);
        ASSERT_TRUE(started) << started.error();
        app = std::move(*started);
        ASSERT_TRUE(WaitFor(screen));
    }

    // Frames, with the service answering on its own threads meanwhile, until `done` holds.
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Step(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool WaitFor(const std::string& screen) {
        const bool shown = StepUntil([&] { return SchoolApp::ShownScreen() == screen; });
        StepFrames(2, kFrame);
        return shown;
    }

    std::optional<pellowen::Score> ScoreOn(const std::string& leaderboard) {
        std::optional<pellowen::Score> got;
        bool answered = false;
        const Session& s = Session::Current();
        engine::StartDetachedRoutine(pellowen::LeaderboardController::GetUserScore(
            leaderboard, std::to_string(s.accountId), std::to_string(s.studentSlot), [&](std::optional<pellowen::Score> r) {
                got = std::move(r);
                answered = true;
                return true;
            }));
        EXPECT_TRUE(StepUntil([&] { return answered; }));
        return got;
    }

    std::optional<pellowen::Progress> SavedProgress() {
        std::optional<pellowen::ProgressContainer> got;
        bool answered = false;
        const Session& s = Session::Current();
        engine::StartDetachedRoutine(pellowen::LeaderboardController::GetProgress(
            std::to_string(s.accountId), [&](std::optional<pellowen::ProgressContainer> r) {
                got = std::move(r);
                answered = true;
                return true;
            }));
        EXPECT_TRUE(StepUntil([&] { return answered; }));
        if (got)
            for (const auto& p : got->results.values)
                if (p.student == std::to_string(s.studentSlot)) return p;
        return std::nullopt;
    }

    // The progress's third array: the games finished, by game (the file's padding zero last).
    static std::vector<std::string> GamesFinished(const pellowen::Progress& p) {
        return p.progress.values.size() == 3 ? p.progress.values[2].values : std::vector<std::string>{};
    }

    // Waits until no result is being saved (it may be through already).
    void WaitForTheResult() {
        ASSERT_TRUE(StepUntil([] { return RunningGameResult() == nullptr; })) << "the result is still being saved";
    }

    glm::vec2 Screen(glm::vec2 world) const {
        return glm::vec2(engine::camera::Camera::Primary()->ScreenFromWorld({world, 0}));
    }

    // Presses at the path's start on the stage, moves along it one small step a frame, lets go.
    void Trace(const std::vector<glm::vec2>& path) {
        std::vector<glm::vec2> steps{path.front()};
        for (std::size_t i = 1; i < path.size(); ++i) {
            const glm::vec2 a = path[i - 1], b = path[i];
            const int n = std::max(1, int(std::ceil(glm::length(b - a) / 0.08f)));
            for (int k = 1; k <= n; ++k) steps.push_back(a + (b - a) * (float(k) / float(n)));
        }
        device->Now().MoveMouse(Screen(steps.front())).PressMouse();
        Step(kFrame);
        for (std::size_t i = 1; i < steps.size(); ++i) {
            device->Now().MoveMouse(Screen(steps[i]));
            Step(kFrame);
        }
        device->Now().ReleaseMouse();
        StepFrames(2, kFrame);
    }

    // Every stroke of the letter on show, in teaching order.
    void TraceTheLetter() {
        WritingHandler* h = engine::SceneObject::FindNamed("Letters")->Find<WritingHandler>();
        engine::SceneObject& letter = *h->letters[std::size_t(WritingHandler::currentLetterIndex)];
        for (std::size_t i = 0; i < letter.transform().ChildCount(); ++i) {
            engine::SceneObject& child = letter.transform().Child(i)->sceneObject();
            if (child.name().rfind("Model", 0) != 0) continue;
            std::vector<glm::vec2> path;
            for (const auto& p : child.Find<engine::camera::LineRenderer>()->Points()) path.emplace_back(p);
            Trace(path);
        }
        EXPECT_TRUE(h->letterDone);
    }

    void Click(const char* path) {
        engine::SceneObject* o = engine::SceneObject::FindNamed(path);
        ASSERT_NE(o, nullptr) << path;
        device->Now().Click(o->Find<engine::ui::ScreenRect>()->screenRect().centre());
        StepFrames(3, kFrame);
    }

    static constexpr glm::ivec2 kSize{1280, 720};
    std::unique_ptr<learning::LearningService> service;
    std::shared_ptr<engine::input::ScriptedDevice> device;
    std::unique_ptr<engine::render::OffscreenTarget> target;
    std::unique_ptr<SchoolApp> app;
};

// Every hidden word swiped with a finger: the puzzle is solved, and although the child goes
// home at once, the score reaches the leaderboard and the progress the service.
TEST_F(AppGames, ASolvedWordSearchPostsTheScoreAndSavesTheProgressEvenWhenTheChildLeavesAtOnce) {
    Open("wordsearch");
    WordSearch* board = WordSearch::instance.Get();
    ASSERT_NE(board, nullptr);
    ASSERT_GT(board->totalWords, 0);
    const std::vector<WordSearch::Placement> placements = board->placements;
    for (const auto& p : placements) {
        std::vector<glm::vec2> path;
        for (int k = 0; k < static_cast<int>(p.word.size()); ++k)
            path.push_back(WordSearchScreen::CellCentre(*board, p.x + k * p.dx, p.y + k * p.dy));
        device->Now().TouchPath(1, path);
        StepFrames(static_cast<int>(path.size()) + 2, kFrame);
    }
    ASSERT_EQ(board->identified, board->totalWords);
    const int32_t expected = board->totalWords * 10;
    device->Now().Tap(engine::input::Key::Back);
    ASSERT_TRUE(WaitFor("home"));
    WaitForTheResult();

    const Session& s = Session::Current();
    // The board keeps a student's best score, and the demo family comes with scores of its own
    // on this board: the puzzle's score is there unless a better one was.
    const auto score = ScoreOn(kWordSearchGame.leaderboard);
    ASSERT_TRUE(score);
    EXPECT_GE(score->score, expected);
    EXPECT_EQ(score->studentName, s.studentName);
    const auto progress = SavedProgress();
    ASSERT_TRUE(progress) << "no progress of student " << s.studentSlot;
    EXPECT_EQ(progress->points, std::to_string(expected));
    EXPECT_EQ(progress->student_name, s.studentName);
    EXPECT_EQ(GamesFinished(*progress), (std::vector<std::string>{"1", "0", "0", "0"}));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(engine::AppFolders::PersistentDataPath()) /
                                        ("Student" + std::to_string(s.studentSlot) + ".dat")));
}

// A letter chosen in the menu opens on the stage; each letter traced adds to the student's
// points, while the leaderboard keeps the best single score.
TEST_F(AppGames, LettersTracedFromTheMenuAddUpInTheStudentsProgress) {
    Open("tracing-menu");
    engine::SceneObject* button = engine::SceneObject::FindNamed("Letter-26");  // A
    ASSERT_NE(button, nullptr);
    device->Now().Click(Screen(glm::vec2(button->transform().Position())));
    ASSERT_TRUE(WaitFor("tracing"));
    EXPECT_EQ(WritingHandler::currentLetterIndex, 26);

    TraceTheLetter();
    StepFrames(2, kFrame);
    ASSERT_TRUE(engine::SceneObject::FindNamed("screen tracing/done")) << "no cheer once the letter is traced";
    WaitForTheResult();
    auto progress = SavedProgress();
    ASSERT_TRUE(progress) << "the traced letter saved nothing";
    EXPECT_EQ(progress->points, "10");
    Click("screen tracing/done/panel/next");
    EXPECT_EQ(WritingHandler::currentLetterIndex, 27);
    EXPECT_FALSE(engine::SceneObject::FindNamed("screen tracing/done"));
    TraceTheLetter();
    StepFrames(2, kFrame);
    WaitForTheResult();

    const auto score = ScoreOn(kLetterTracingGame.leaderboard);
    ASSERT_TRUE(score);
    EXPECT_EQ(score->score, 10);
    progress = SavedProgress();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->points, "20");
    EXPECT_EQ(GamesFinished(*progress), (std::vector<std::string>{"0", "0", "2", "0"}));

    // The stage's own way to the menu is the flow's way back.
    Click("screen tracing/back");
    EXPECT_TRUE(WaitFor("tracing-menu"));
}

// On a desktop Escape is also the back key: the stage's own way back and the app's must
// together go back one step, to the menu, not two.
TEST_F(AppGames, EscapeOnTheStageGoesBackOneStepOnly) {
    Open("tracing");
    device->Now().Tap(engine::input::Key::Escape);
    device->Now().Tap(engine::input::Key::Back);
    ASSERT_TRUE(WaitFor("tracing-menu"));
    StepFrames(5, kFrame);
    EXPECT_EQ(SchoolApp::ShownScreen(), "tracing-menu");
    // And the stage's own Escape alone (a keyboard without the back key's meaning) as well.
    device->Now().Click(Screen(glm::vec2(engine::SceneObject::FindNamed("Letter-0")->transform().Position())));
    ASSERT_TRUE(WaitFor("tracing"));
    device->Now().Tap(engine::input::Key::Escape);
    ASSERT_TRUE(WaitFor("tracing-menu"));
    StepFrames(5, kFrame);
    EXPECT_EQ(SchoolApp::ShownScreen(), "tracing-menu");
}

// The memory cards tell their own state machine of the win; the app hears it there and saves
// the game's score (the win itself is driven here: the levels up to six pairs take long).
TEST_F(AppGames, TheMemoryCardsWinSavesTheGamesScore) {
    Open("memory");
    auto* game = engine::SceneObject::FindNamed("screen memory/Memory Cards");
    ASSERT_NE(game, nullptr);
    auto* machine = game->Find<engine::fsm::StateMachine>();
    auto* script = game->FindBelow<Tovak::Quadrel::MemoryGameScript>();
    ASSERT_TRUE(machine && script);
    ASSERT_TRUE(StepUntil([&] { return machine->ActiveStateName() == "Playing"; }));
    script->score = 42;
    machine->SendEvent(script->winEvent);
    StepFrames(2, kFrame);
    WaitForTheResult();
    const auto score = ScoreOn(kMemoryCardsGame.leaderboard);
    ASSERT_TRUE(score) << "nothing on the memory cards' leaderboard";
    EXPECT_EQ(score->score, 42);
    const auto progress = SavedProgress();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->points, "42");
}

}  // namespace
}  // namespace school
