// The leaderboard and the lessons in the app, against the real learning service: the board
// shows the service's page with the student who plays selected and in view; a lesson plays its
// video with its sound to the end and the tiles come back.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "apps/school/Look.h"
#include "apps/school/SchoolApp.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "engine/audio/SoundStream.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "engine/input/Input.h"
#include "engine/sdk/MusicPlayer.h"
#include "engine/sdk/VideoService.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"
#include "engine/video/VideoScreen.h"
#include "progress/Leaderboard.h"
#include "progress/LeaderboardController.h"
#include "tests/apps/school/AppFixture.h"
#include "tests/support/Harness.h"
#include "ui_controls/LeaderboardScreen.h"
#include "ui_controls/ListBoxControl.h"

namespace school {
namespace {

class LearningScreensTest : public school::test::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(service);
        std::string base = service->BaseUrl();
        base.pop_back();
        pellowen::LeaderboardController::Setup(kSecret, base);
    }

    void Post(const std::string& account, const std::string& student, const std::string& name, int score,
              const std::string& board = "word-search") {
        bool done = false;
        engine::StartDetachedRoutine(pellowen::LeaderboardController::PostScore(
            board, account, student, name, "Ireland", "1,2,3,4,5", score, [&](auto) { return done = true; }));
        ASSERT_TRUE(Until([&] { return done; }));
    }

    // A click that steps no frame: what it starts is watched from its first frame on.
    void Press(const std::string& path) { Click(path, 0); }
};

TEST_F(LearningScreensTest, TheLeaderboardShowsTheServicesPageWithThePlayingStudentSelectedAndInView) {
    // Ten better players, so that the demo family's first student is far enough down to need
    // the scroll; the family's scores are seeded when it registers.
    for (int i = 0; i < 10; ++i) Post(std::to_string(9000 + i), "1", "Player " + std::to_string(i), 200 + 10 * i);
    Open("leaderboard");
    auto* flowObject = engine::SceneObject::FindNamed(LeaderboardScreen::kFlowObject);
    ASSERT_NE(flowObject, nullptr);
    auto* flow = flowObject->Find<engine::fsm::StateMachine>();
    ASSERT_TRUE(Until([&] { return flow->ActiveStateName() == LeaderboardScreen::kShownState; }));
    StepFrames(6, 1.0f / 60.0f);

    // The service's own page, read apart from the screen.
    std::optional<pellowen::Leaderboard> page;
    bool answered = false;
    engine::StartDetachedRoutine(pellowen::LeaderboardController::GetLeaderboardScores(
        "word-search", 0, 20, [&](std::optional<pellowen::Leaderboard> got) {
            page = std::move(got);
            return answered = true;
        }));
    ASSERT_TRUE(Until([&] { return answered; }));
    ASSERT_TRUE(page);

    auto* list = ScreenRegistry::ShownRoot()->FindBelow<ListBoxControl>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Items().size(), page->resultList.size());
    ASSERT_EQ(page->resultList.size(), 13u);
    const std::string me = std::to_string(Session::Current().accountId);
    int mine = -1;
    for (std::size_t i = 0; i < page->resultList.size(); ++i) {
        const auto& entry = page->resultList[i];
        EXPECT_EQ(list->GetTextByIndex(static_cast<int>(i)), entry.studentName);
        EXPECT_EQ(list->GetSubTextByIndex(static_cast<int>(i)), std::to_string(entry.score));
        if (entry.username == me && entry.student == "1") mine = static_cast<int>(i);
    }
    ASSERT_EQ(mine, 10);  // ten players, then Ada (140)
    EXPECT_EQ(list->SelectedIndex(), mine);
    EXPECT_EQ(list->SelectedText(), "Ada");
    auto* standing = engine::SceneObject::FindNamed("screen leaderboard/standing")->Find<engine::ui::Label>();
    EXPECT_EQ(standing->text(), "Ada is number 11, with 140 points.");
    auto& row = static_cast<engine::ui::ScreenRect&>(list->Items()[static_cast<std::size_t>(mine)]->transform());
    const auto& view = list->ScrollRect()->screenRect();
    EXPECT_GE(row.screenRect().min.y, view.min.y);
    EXPECT_LE(row.screenRect().max().y, view.max().y);

    // The selected row is drawn in the highlight of the board.
    auto pixels = app->renderer().ReadPixels();
    ASSERT_TRUE(pixels) << pixels.error();
    const glm::vec2 c = row.screenRect().centre();
    const auto at = (*pixels)->GetPixel(static_cast<int>(row.screenRect().min.x) + 8,
                                        (*pixels)->height() - 1 - static_cast<int>(c.y));
    const auto sun = list->ItemSelectedColor.ToColor32();
    EXPECT_LT(std::abs(at.r - sun.r) + std::abs(at.g - sun.g) + std::abs(at.b - sun.b), 12);

    // Each game has its board: the memory cards' tab shows that board alone.
    Post(me, "2", "Ben", 75, "memory-cards");
    Press("screen leaderboard/board memory-cards");
    StepFrames(2, 1.0f / 60.0f);
    auto* cards = engine::SceneObject::FindNamed(LeaderboardScreen::kFlowObject)->Find<engine::fsm::StateMachine>();
    ASSERT_TRUE(Until([&] { return cards->ActiveStateName() == LeaderboardScreen::kShownState; }));
    StepFrames(6, 1.0f / 60.0f);
    list = ScreenRegistry::ShownRoot()->FindBelow<ListBoxControl>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Items().size(), 1u);
    EXPECT_EQ(list->GetTextByIndex(0), "Ben");
    EXPECT_EQ(list->GetSubTextByIndex(0), "75");
    EXPECT_EQ(standing->text(), "Ada is not on this board yet. Play a game to get on it!");

    Press("screen leaderboard/back");
    ASSERT_TRUE(Until([] { return SchoolApp::ShownScreen() == "home"; }));
}

TEST_F(LearningScreensTest, ABoardThatCannotBeFetchedSaysSoInsteadOfStayingEmpty) {
    Open("home");
    service->Stop();
    Press("screen home/leaderboard");
    ASSERT_TRUE(Until([] { return SchoolApp::ShownScreen() == "leaderboard"; }));
    auto* flow = engine::SceneObject::FindNamed(LeaderboardScreen::kFlowObject)->Find<engine::fsm::StateMachine>();
    ASSERT_TRUE(Until([&] { return flow->ActiveStateName() == LeaderboardScreen::kShownState; }));
    StepFrames(2, 1.0f / 60.0f);
    auto* message = engine::SceneObject::FindNamed("screen leaderboard/message")->Find<engine::ui::Label>();
    EXPECT_EQ(message->text(), "The leaderboard could not be loaded. Try again later.");
    EXPECT_TRUE(ScreenRegistry::ShownRoot()->FindBelow<ListBoxControl>()->Items().empty());
}

TEST_F(LearningScreensTest, ALessonPlaysWithItsSoundToItsEndAndTheTilesComeBack) {
    Open("lessons");
    // Stop leaves a lesson at once and marks nothing.
    Press("screen lessons/lesson-shapes");
    ASSERT_TRUE(Until([&] { return Rect("screen lessons/player") != nullptr; }));
    EXPECT_EQ(Rect("screen lessons/lesson-colours"), nullptr);  // the tiles make way
    Press("screen lessons/player/stop");
    ASSERT_TRUE(Until([&] { return Rect("screen lessons/player") == nullptr; }));
    ASSERT_NE(Rect("screen lessons/lesson-shapes"), nullptr);
    EXPECT_EQ(Rect("screen lessons/lesson-shapes/watched"), nullptr);

    // Counting has a note for each dot: its sound goes to the mixer while the pictures roll,
    // and the music keeps quiet meanwhile.
    engine::sdk::MusicPlayer::Stream("http://music.example/school.ogg", true, 1, nullptr);
    Press("screen lessons/lesson-counting");
    ASSERT_TRUE(Until([&] { return Rect("screen lessons/player/video") != nullptr; }));
    EXPECT_EQ(engine::sdk::MusicPlayer::State(), engine::sdk::MusicState::Paused);
    auto* player = engine::SceneObject::FindNamed("screen lessons/player/video")->Find<engine::video::VideoScreen>();
    ASSERT_NE(player, nullptr);
    engine::audio::SoundStreamPtr sound;
    std::int64_t lastPicture = -1;
    ASSERT_TRUE(Until([&] {
        if (!Rect("screen lessons/player")) return true;
        if (!sound) sound = player->Sound();
        lastPicture = player->FrameIndex();
        return false;
    }));
    EXPECT_EQ(lastPicture, 9);  // ten pictures, the last one shown before the end
    ASSERT_TRUE(sound);
    EXPECT_GT(static_cast<double>(sound->PlayedFrames()) / sound->sampleRate(), 1.5);  // of its 2 s
    ASSERT_GE(engine::sdk::VideoService::Requests().size(), 2u);
    const auto& asked = engine::sdk::VideoService::Requests().back();
    EXPECT_EQ(asked.id, "lesson-counting");
    EXPECT_EQ(std::filesystem::path(asked.address).filename(), "lesson-counting.mp4");

    // The tiles are back, the lesson watched to its end marked.
    StepFrames(2, 1.0f / 60.0f);
    EXPECT_EQ(SchoolApp::ShownScreen(), "lessons");
    EXPECT_EQ(engine::sdk::MusicPlayer::State(), engine::sdk::MusicState::Playing);
    ASSERT_NE(Rect("screen lessons/lesson-counting/watched"), nullptr);
    EXPECT_EQ(Rect("screen lessons/lesson-shapes/watched"), nullptr);
    EXPECT_TRUE(engine.NotLogged(engine::LogLevel::Error));
}

TEST_F(LearningScreensTest, ALessonThatCannotBePlayedSaysSoAndTheTilesStay) {
    Open("lessons");
    engine::sdk::VideoService::SetAddress("lesson-colours", engine.dataDir() + "/no such video.mp4");
    Press("screen lessons/lesson-colours");
    ASSERT_TRUE(Until([&] { return Rect("screen lessons/player") != nullptr; }));
    ASSERT_TRUE(Until([&] { return Rect("screen lessons/player") == nullptr; }));
    EXPECT_NE(Rect("screen lessons/lesson-colours"), nullptr);
    EXPECT_EQ(Rect("screen lessons/lesson-colours/watched"), nullptr);
    auto* message = engine::SceneObject::FindNamed("screen lessons/message")->Find<engine::ui::Label>();
    EXPECT_EQ(message->text(), "That lesson could not be played. Try another one!");
}

}  // namespace
}  // namespace school
