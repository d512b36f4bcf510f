/*
 * Checks the SDK classes for video, music, rendering, lighting, quality, connectivity and device
 * facts through their static calls. Most tests drive a class, compare the state it reports, then
 * read back the list of calls it recorded, where refused requests can appear beside accepted ones.
 * Much of that state is static and would outlive a test, so the StandIns fixture resets six of the
 * classes before and after each one. Video playback and socket probes finish in their own time, so
 * those tests step the engine until a condition holds.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Workers.h"
#include "engine/sdk/Connectivity.h"
#include "engine/sdk/DeviceInfo.h"
#include "engine/sdk/LightingScenarios.h"
#include "engine/sdk/MusicPlayer.h"
#include "engine/sdk/QualityLevels.h"
#include "engine/sdk/RendererSetup.h"
#include "engine/sdk/VideoService.h"
#include "engine/video/VideoScreen.h"
#include "tests/support/Harness.h"

namespace engine::sdk {
namespace {

using ::testing::ElementsAre;

// The constructor clears what an earlier test may have left, and the destructor clears what this
// one leaves, so tests can run in any order. A class with static state that is used here needs its
// Reset in ResetAll as well.
class StandIns : public test::EngineTest {
protected:
    StandIns() { ResetAll(); }
    ~StandIns() override { ResetAll(); }
    static void ResetAll() {
        VideoService::Reset();
        MusicPlayer::Reset();
        RendererSetup::Reset();
        QualityLevels::Reset();
        Connectivity::Reset();
        DeviceInfo::Reset();
    }
    // Each turn sleeps a real millisecond before stepping, which gives work outside the engine's
    // frame time to progress. The limit bounds the wait: a condition that never holds gives false
    // after 3000 turns instead of hanging the run.
    template <class Done>
    bool StepUntil(Done done, int limit = 3000) {
        for (int i = 0; i < limit && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step();
        }
        // Asked once more after the loop, so a condition that came true in the very last step
        // still counts.
        return done();
    }
};

TEST_F(StandIns, VideoServicePlaysKnownIdsFromTheFolderOrAnAddressAndRefusesOthers) {
    VideoService::SetVideoFolder(std::string(SCHOOL_SOURCE_DIR) + "/content/videos");
    Ref<SceneObject> screen = SceneObject::Create("screen");
    auto shown = VideoService::Show("lesson-counting", *screen);
    ASSERT_TRUE(shown) << shown.error();
    video::VideoScreen* player = *shown;
    // Show returns the component it put on the screen object, so the pointer stays good for the
    // checks after the next Show.
    EXPECT_EQ(player, screen->Find<video::VideoScreen>());
    int ends = 0;
    player->reachedEnd.Add([&](video::VideoScreen&) { ++ends; });
    ASSERT_TRUE(StepUntil([&] { return ends == 1; })) << player->error();

    // The id and the file name differ here (colours against lesson-colours.mp4), so only the
    // address set for the id can lead to the file.
    VideoService::SetAddress("colours", std::string(SCHOOL_SOURCE_DIR) + "/content/videos/lesson-colours.mp4");
    ASSERT_TRUE(VideoService::Show("colours", *screen));
    EXPECT_EQ(screen->FindAll<video::VideoScreen>().size(), 1u);  // the same player, now rolling another video
    EXPECT_TRUE(player->IsRolling());

    // The list mixes a plain unknown name with ids shaped like paths. An id that climbs out of the
    // folder and back to an existing video is refused too.
    for (const char* unknown : {"lesson-missing", "../videos/lesson-counting", "", "lesson-counting.mp4/..", "/etc/passwd"})
        EXPECT_FALSE(VideoService::Show(unknown, *screen)) << unknown;
    EXPECT_TRUE(player->IsRolling());  // a refused id leaves the player as it was
    EXPECT_TRUE(Logged(LogLevel::Error, "unknown video id \"lesson-missing\""));
    // Two accepted and five refused calls make seven. Refused ones are recorded in call order with
    // an empty address, so index 2 is lesson-missing.
    ASSERT_EQ(VideoService::Requests().size(), 7u);
    EXPECT_EQ(VideoService::Requests()[0].id, "lesson-counting");
    EXPECT_THAT(VideoService::Requests()[0].address, ::testing::EndsWith("/content/videos/lesson-counting.mp4"));
    EXPECT_THAT(VideoService::Requests()[1].address, ::testing::EndsWith("lesson-colours.mp4"));
    EXPECT_EQ(VideoService::Requests()[2].address, "");
}

TEST_F(StandIns, MusicPlayerKeepsItsStateAndRecordsEachCall) {
    std::vector<MusicState> heard;  // what the app's speaker is told: changes only
    MusicPlayer::PlayThrough([&](MusicState state) { heard.push_back(state); });
    // The call changes no state and the listener hears nothing, yet it is recorded: it is the
    // first Pause in the list of kinds below.
    MusicPlayer::Pause();  // nothing plays: no change
    EXPECT_EQ(MusicPlayer::State(), MusicState::Silent);
    int done = 0;
    // The volume of 1.5 is read back as 1.0, the top of the range.
    MusicPlayer::Stream("https://music.example/song.ogg", false, 1.5f, [&] { ++done; });
    EXPECT_EQ(MusicPlayer::State(), MusicState::Playing);
    EXPECT_EQ(MusicPlayer::Volume(), 1.0f);
    MusicPlayer::Pause();
    EXPECT_EQ(MusicPlayer::State(), MusicState::Paused);
    MusicPlayer::EndTrack();  // a paused track does not end
    EXPECT_EQ(done, 0);
    MusicPlayer::Resume();
    EXPECT_EQ(MusicPlayer::State(), MusicState::Playing);
    MusicPlayer::EndTrack();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(MusicPlayer::State(), MusicState::Silent);
    MusicPlayer::Stream("file:///music/loop.ogg", true, 0.5f, [&] { ++done; });
    // For a looping track the end neither runs the done callback nor leaves Playing, so done stays
    // at 1 from the first track.
    MusicPlayer::EndTrack();  // a looping track starts over
    EXPECT_EQ(MusicPlayer::State(), MusicState::Playing);
    EXPECT_EQ(done, 1);

    using K = MusicCall::Kind;
    std::vector<K> kinds;
    for (const auto& c : MusicPlayer::Calls()) kinds.push_back(c.kind);
    // EndTrack was called three times but is not in the list: it plays the part of the track
    // itself, not of a call by the app.
    EXPECT_THAT(kinds, ElementsAre(K::Pause, K::Stream, K::Pause, K::Resume, K::Stream));
    EXPECT_EQ(MusicPlayer::Calls()[4].address, "file:///music/loop.ogg");
    EXPECT_TRUE(MusicPlayer::Calls()[4].looping);
    EXPECT_EQ(MusicPlayer::Calls()[4].volume, 0.5f);
    // Five changes: play, pause, resume, end and the second stream. The first Pause and the loop
    // starting over add nothing, as the state stayed the same.
    EXPECT_THAT(heard, ElementsAre(MusicState::Playing, MusicState::Paused, MusicState::Playing, MusicState::Silent,
                                   MusicState::Playing));
}

TEST_F(StandIns, RendererSetupCameraOptionsLightingAndQuality) {
    auto low = std::make_shared<PipelineSettings>(PipelineSettings{"low", 0.75f, false, 1});
    auto high = std::make_shared<PipelineSettings>(PipelineSettings{"high", 1, true, 4});
    RendererSetup::UsePipeline(high);
    RendererSetup::UsePipeline(low);
    // Compares shared pointers, so the pipeline must be the same object and not one with equal
    // settings.
    EXPECT_EQ(RendererSetup::Pipeline(), low);
    EXPECT_THAT(RendererSetup::PipelineChanges(), ElementsAre("high", "low"));

    Ref<SceneObject> main = SceneObject::Create("main camera");
    Ref<SceneObject> off = SceneObject::Create("map camera");
    Ref<SceneObject> child = SceneObject::Create("inset", &off->transform());
    main->Add<CameraRenderOptions>();
    off->Add<CameraRenderOptions>();
    child->Add<CameraRenderOptions>();
    // The inset is a child of the map camera, so two of the three options now sit at or below a
    // deactivated object.
    off->Activate(false);
    EXPECT_EQ(CameraRenderOptions::All().size(), 3u);  // inactive cameras too

    Ref<SceneObject> lights = SceneObject::Create("lighting");
    auto& store = lights->Add<LightingScenarios>();
    store.scenarios = {"day", "evening"};
    std::vector<int> switched;
    store.switched.Add([&](LightingScenarios&, int n) { switched.push_back(n); });
    // With two scenarios the valid indexes are 0 and 1, so 2 is just past the end and -1 just
    // before the start. Refused indexes are recorded as requests, but they leave the loaded one at
    // 1 and do not raise switched.
    EXPECT_TRUE(store.SwitchTo(1));
    EXPECT_FALSE(store.SwitchTo(2));
    EXPECT_FALSE(store.SwitchTo(-1));
    EXPECT_EQ(store.Loaded(), 1);
    EXPECT_THAT(store.Requests(), ElementsAre(1, 2, -1));
    EXPECT_THAT(switched, ElementsAre(1));
    EXPECT_TRUE(Logged(LogLevel::Error, "no lighting scenario 2"));

    EXPECT_EQ(QualityLevels::LevelName(), "High");
    EXPECT_TRUE(QualityLevels::SetLevel(0));
    // A refused index is still recorded, while a refused name has no index to record. The accepted
    // name Medium is recorded as its index, which gives 0, 3, 1.
    EXPECT_FALSE(QualityLevels::SetLevel(3));
    EXPECT_FALSE(QualityLevels::SetLevel("Ultra"));
    EXPECT_TRUE(QualityLevels::SetLevel("Medium"));
    EXPECT_EQ(QualityLevels::Level(), 1);
    EXPECT_THAT(QualityLevels::Requests(), ElementsAre(0, 3, 1));
    // The level was 1, which a single name no longer covers; the name reported is then the
    // remaining one.
    QualityLevels::SetNames({"Low"});
    EXPECT_EQ(QualityLevels::LevelName(), "Low");
}

TEST_F(StandIns, ProbesTimeALoopbackConnectionAndFailOnAClosedPort) {
    // A listening socket on a free port, and a port that was free a moment ago and is closed.
    auto bound = [](bool listening) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The address was zeroed, so its port is 0 and the system picks a free one. getsockname
        // then reads the chosen port back.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        // No accept is needed: the system completes the handshake for a listening socket, and that
        // is enough for a probe that times a connection.
        if (listening) listen(fd, 4);
        return std::pair{fd, static_cast<int>(ntohs(a.sin_port))};
    };
    auto [server, open] = bound(true);
    auto [spare, closed] = bound(false);
    // This socket never listened, and closing it gives the port back, so a connection there is
    // refused.
    close(spare);

    // Sets the host and port used by Probe() when it is called without arguments.
    Connectivity::SetProbeHost("127.0.0.1", open);
    HostProbePtr up = Connectivity::Probe();
    HostProbePtr down = Connectivity::Probe("127.0.0.1", closed);
    HostProbePtr named = Connectivity::Probe("localhost", open);
    HostProbePtr bad = Connectivity::Probe("127.0.0.1", 0);
    // The probe to port 0 is left out of the wait on purpose to keep its own check below plain: it
    // must be finished as well, with -1.
    ASSERT_TRUE(StepUntil([&] { return up->Finished() && down->Finished() && named->Finished(); }));
    // A loopback answer may take less than a millisecond, so 0 is a valid time; -1 marks a
    // failure.
    EXPECT_GE(up->RoundTripMs(), 0);
    EXPECT_GE(named->RoundTripMs(), 0);
    EXPECT_EQ(down->RoundTripMs(), -1);
    EXPECT_TRUE(bad->Finished());
    EXPECT_EQ(bad->RoundTripMs(), -1);
    // The listening socket must stay open until the probes to it have finished.
    close(server);
    ASSERT_EQ(Connectivity::Probes().size(), 4u);
    EXPECT_EQ(Connectivity::Probes()[0].port, open);
    EXPECT_EQ(Connectivity::Probes()[2].host, "localhost");

    // Manual probes let a test decide when and how the host answers.
    Connectivity::UseManualProbes(true);
    HostProbePtr later = Connectivity::Probe();
    StepSeconds(0.5f);
    EXPECT_FALSE(later->Finished());
    // -1 also stands for a probe still waiting, so Finished is what tells a pending probe from a
    // failed one.
    EXPECT_EQ(later->RoundTripMs(), -1);
    later->Answer(1900);
    EXPECT_EQ(later->RoundTripMs(), 1900);

    Connectivity::OverrideReach(NetworkReach::None);
    EXPECT_EQ(Connectivity::Reach(), NetworkReach::None);
    Connectivity::OverrideReach(NetworkReach::MobileData);
    EXPECT_EQ(Connectivity::Reach(), NetworkReach::MobileData);
}

TEST_F(StandIns, DeviceInfoReportsAndRecordsScreenTurnRequests) {
    EXPECT_FALSE(DeviceInfo::Model().empty());
    EXPECT_EQ(DeviceInfo::PlatformName(), std::string(Platform::Name()));
    Platform::SetCurrent(PlatformKind::Android);
    EXPECT_EQ(DeviceInfo::Platform(), PlatformKind::Android);
    // Ends the Android override before the remaining checks.
    Platform::Restore();
    DeviceInfo::SetModel("tablet 10");
    DeviceInfo::ReportTurn(DeviceTurn::TurnedLeft);
    DeviceInfo::SetScreen({2048, 1536, 264});
    DeviceInfo::AskScreenTurn(DeviceTurn::TurnedRight);
    // The request is recorded, but the screen keeps its last valid turn, TurnedRight. The turn
    // reported for the device, TurnedLeft, is held apart from both.
    DeviceInfo::AskScreenTurn(DeviceTurn::FaceUp);  // not a way a screen can turn
    EXPECT_EQ(DeviceInfo::Model(), "tablet 10");
    EXPECT_EQ(DeviceInfo::Turn(), DeviceTurn::TurnedLeft);
    EXPECT_EQ(DeviceInfo::ScreenTurn(), DeviceTurn::TurnedRight);
    EXPECT_THAT(DeviceInfo::ScreenTurnRequests(), ElementsAre(DeviceTurn::TurnedRight, DeviceTurn::FaceUp));
    EXPECT_EQ(DeviceInfo::Screen(), (ScreenInfo{2048, 1536, 264}));
}

}  // namespace
}  // namespace engine::sdk
