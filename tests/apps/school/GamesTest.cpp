// The games in the app, played through the app's own input path against the real learning
// service: a finished game lands the student's score on the game's leaderboard and their
// progress on the service.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/school/SchoolApp.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "apps/school/screens/GameResults.h"
#include "engine/camera/Camera.h"
#include "engine/core/AppFolders.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/routine/Routine.h"
#include "engine/ui/ScreenRect.h"
#include "engine/fsm/StateMachine.h"
#include "engine/fsm/VariablesFile.h"
#include "minigames/ArcheryMode.h"
#include "minigames/ArcheryRound.h"
#include "minigames/ArcheryTarget.h"
#include "minigames/BasketBallRound.h"
#include "minigames/BowScript.h"
#include "minigames/HoopTrigger.h"
#include "minigames/MemoryGameScript.h"
#include "minigames/WordSearch.h"
#include "minigames/WordSearchScreen.h"
#include "minigames/WritingHandler.h"
#include "progress/LeaderboardController.h"
#include "tests/apps/school/AppFixture.h"
#include "tests/minigames/TracingInput.h"
#include "tests/support/Harness.h"

namespace school {
namespace {

class AppGames : public school::test::AppTest {
protected:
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
        EXPECT_TRUE(Until([&] { return answered; }));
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
        EXPECT_TRUE(Until([&] { return answered; }));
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
        ASSERT_TRUE(Until([] { return RunningGameResult() == nullptr; })) << "the result is still being saved";
    }

    static glm::vec2 Screen(glm::vec2 world) { return tracing_test::ScreenOf(world); }

    // Every stroke of the letter on show, in teaching order.
    void TraceTheLetter() {
        WritingHandler* h = engine::SceneObject::FindNamed("Letters")->Find<WritingHandler>();
        for (const auto& path : tracing_test::StrokesOf(*h)) tracing_test::Trace(*device, path, [this] { Step(kFrame); });
        EXPECT_TRUE(h->letterDone);
    }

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
    ASSERT_TRUE(Shows("home"));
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
    ASSERT_TRUE(Shows("tracing"));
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
    EXPECT_TRUE(Shows("tracing-menu"));
}

// What the child drew goes with the stage: back at the menu, no stroke is left over it.
TEST_F(AppGames, StrokesGoWithTheStageWhenTheChildGoesBack) {
    Open("tracing");
    WritingHandler* h = engine::SceneObject::FindNamed("Letters")->Find<WritingHandler>();
    const auto strokes = tracing_test::StrokesOf(*h);
    ASSERT_GT(strokes.size(), 1u);
    tracing_test::Trace(*device, strokes[0], [this] { Step(kFrame); });
    ASSERT_FALSE(engine::SceneObject::FindAllTagged("LineDrawing").empty());
    Click("screen tracing/back");
    ASSERT_TRUE(Shows("tracing-menu"));
    EXPECT_TRUE(engine::SceneObject::FindAllTagged("LineDrawing").empty());
}

// On a desktop Escape is also the back key: the stage's own way back and the app's must
// together go back one step, to the menu, not two.
TEST_F(AppGames, EscapeOnTheStageGoesBackOneStepOnly) {
    Open("tracing");
    device->Now().Tap(engine::input::Key::Escape);
    device->Now().Tap(engine::input::Key::Back);
    ASSERT_TRUE(Shows("tracing-menu"));
    StepFrames(5, kFrame);
    EXPECT_EQ(SchoolApp::ShownScreen(), "tracing-menu");
    // And the stage's own Escape alone (a keyboard without the back key's meaning) as well.
    device->Now().Click(Screen(glm::vec2(engine::SceneObject::FindNamed("Letter-0")->transform().Position())));
    ASSERT_TRUE(Shows("tracing"));
    device->Now().Tap(engine::input::Key::Escape);
    ASSERT_TRUE(Shows("tracing-menu"));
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
    ASSERT_TRUE(Until([&] { return machine->ActiveStateName() == "Playing"; }));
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


// A progress file the app cannot read must never be written over with an empty record that is
// then uploaded over the service's copy: the file is kept aside and the service's copy is taken,
// also when the file is gone or is no file at all.
TEST_F(AppGames, AProgressFileThatCannotBeReadIsKeptAsideAndTheServicesCopyIsTaken) {
    Open("home");
    const auto play = [this] {
        SaveGameResult(kWordSearchGame, 60);
        WaitForTheResult();
    };
    play();
    play();
    auto progress = SavedProgress();
    ASSERT_TRUE(progress);
    ASSERT_EQ(progress->points, "120");
    const std::filesystem::path folder = engine::AppFolders::PersistentDataPath();
    const std::filesystem::path file = folder / ("Student" + std::to_string(Session::Current().studentSlot) + ".dat");
    ASSERT_TRUE(std::filesystem::is_regular_file(file));

    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* kept;  // the name the spoilt file is kept under; null when there was none
    };
    const std::vector<Case> cases = {
        {"one byte damaged",
         [&] {
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(20);
             f.put('\x7f');
         },
         ".damaged"},
        {"no file", [&] { std::filesystem::remove(file); }, nullptr},
        {"a folder in its place",
         [&] {
             std::filesystem::remove(file);
             std::filesystem::create_directory(file);
         },
         ".damaged-2"},
    };
    int points = 120, games = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        log().Clear();
        play();
        points += 60;
        ++games;
        progress = SavedProgress();
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->points, std::to_string(points));
        EXPECT_EQ(GamesFinished(*progress), (std::vector<std::string>{std::to_string(games), "0", "0", "0"}));
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
        EXPECT_TRUE(Logged(engine::LogLevel::Warning, "the service's copy"));
        if (c.kept) {
            EXPECT_TRUE(std::filesystem::exists(file.string() + c.kept));
            EXPECT_TRUE(Logged(engine::LogLevel::Warning, std::string("kept as ") + file.filename().string() + c.kept));
        }
    }
}

// With the service out of reach, a file that cannot be read stays as it is and nothing is
// written or sent in its place.
TEST_F(AppGames, AnUnreadableProgressFileIsLeftAloneWhileTheServiceCannotBeReached) {
    Open("home");
    SaveGameResult(kWordSearchGame, 60);
    WaitForTheResult();
    const std::filesystem::path folder = engine::AppFolders::PersistentDataPath();
    const std::filesystem::path file = folder / ("Student" + std::to_string(Session::Current().studentSlot) + ".dat");
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(20);
        f.put('\x7f');
    }
    const auto before = std::filesystem::file_size(file);
    service->Stop();
    SaveGameResult(kWordSearchGame, 60);
    WaitForTheResult();
    EXPECT_EQ(std::filesystem::file_size(file), before);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged"));
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "progress is not saved"));
    auto read = engine::fsm::VariablesFile::Read(file);
    EXPECT_FALSE(read) << "the damaged file was replaced";
}

// The 3D school's stations post through the same flow: an archery round of three arrows and a
// timed basketball round land on their boards, and the progress file's count of games, three
// long when only the older games were played, takes the two new games in and stays readable.
TEST_F(AppGames, StationRoundsPostTheirScoresAndTheOlderProgressFileTakesTheNewGamesIn) {
    Open("home");
    SaveGameResult(kWordSearchGame, 60);
    WaitForTheResult();
    auto progress = SavedProgress();
    ASSERT_TRUE(progress);
    ASSERT_EQ(GamesFinished(*progress), (std::vector<std::string>{"1", "0", "0", "0"}));

    // Archery: three arrows, two in the bull's-eye and one in the red ring.
    engine::Ref<engine::SceneObject> field = engine::SceneObject::Create("Archery Field");
    engine::Ref<engine::SceneObject> face = engine::SceneObject::Create("Target Face");
    face->transform().SetParent(&field->transform(), false);
    engine::Ref<engine::SceneObject> centre = engine::SceneObject::Create("Centre");
    centre->transform().SetParent(&face->transform(), false);
    auto& target = face->Add<Tovak::Quadrel::ArcheryTarget>();
    target.centerPoint = &centre->transform();
    target.yellowRingRad = 0.1f, target.redRingRad = 0.2f, target.blueRingRad = 0.3f, target.blackRingRad = 0.4f,
    target.whiteRingRad = 0.5f;
    auto& round = field->Add<Tovak::Quadrel::ArcheryRound>();
    round.target = &target;
    round.arrowsPerRound = 3;
    StepFrames(1, kFrame);
    Tovak::Quadrel::ArcheryMode::OnEnterArchery();
    engine::Ref<engine::SceneObject> arrow = engine::SceneObject::Create("Arrow");
    for (const glm::vec3 at : {glm::vec3(0), glm::vec3(0.15f, 0, 0), glm::vec3(0, 0.05f, 0)}) {
        Tovak::Quadrel::BowScript::OnArrowLoosed();
        arrow->transform().SetPosition(at);
        target.CalculateScore(arrow->transform());
        StepFrames(1, kFrame);
    }
    EXPECT_EQ(round.score, 250);
    EXPECT_FALSE(round.playing);
    WaitForTheResult();
    auto score = ScoreOn(kArcheryGame.leaderboard);
    ASSERT_TRUE(score) << "nothing on the archery board";
    EXPECT_EQ(score->score, 250);
    progress = SavedProgress();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->points, "310");
    EXPECT_EQ(GamesFinished(*progress), (std::vector<std::string>{"1", "0", "0", "1", "0"}));

    // Basketball: two baskets in a round of a second; one after the time counts nothing.
    engine::Ref<engine::SceneObject> court = engine::SceneObject::Create("Court");
    auto& hoop = court->Add<Tovak::Quadrel::HoopTrigger>();
    auto& timed = court->Add<Tovak::Quadrel::BasketBallRound>();
    timed.hoops = {&hoop};
    timed.roundSeconds = 1;
    timed.StartRound();
    hoop.baskets += 2;
    StepFrames(2, kFrame);
    EXPECT_EQ(timed.score, 20);
    ASSERT_TRUE(Until([&] { return !timed.playing; }));
    ++hoop.baskets;
    StepFrames(2, kFrame);
    EXPECT_EQ(timed.score, 20);
    WaitForTheResult();
    score = ScoreOn(kBasketBallGame.leaderboard);
    ASSERT_TRUE(score) << "nothing on the basketball board";
    EXPECT_EQ(score->score, 20);

    // A game of the older three after the new ones: the longer count reads as well.
    SaveGameResult(kWordSearchGame, 60);
    WaitForTheResult();
    progress = SavedProgress();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->points, "390");
    EXPECT_EQ(GamesFinished(*progress), (std::vector<std::string>{"2", "0", "0", "1", "1", "0"}));

    // On a device without the file the service's copy is taken whole, the new games' counts too.
    std::filesystem::remove(std::filesystem::path(engine::AppFolders::PersistentDataPath()) /
                            ("Student" + std::to_string(Session::Current().studentSlot) + ".dat"));
    SaveGameResult(kWordSearchGame, 60);
    WaitForTheResult();
    progress = SavedProgress();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->points, "450");
    EXPECT_EQ(GamesFinished(*progress), (std::vector<std::string>{"3", "0", "0", "1", "1", "0"}));
}

}  // namespace
}  // namespace school
