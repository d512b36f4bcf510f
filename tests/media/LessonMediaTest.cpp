/*
 * Runs the media components and state machine actions through short scenarios: build scene
 * objects, step frames, then read back what the components left in the engine's services, the log
 * or the machine's variables. Game time moves with the frames a test steps, while video decoding,
 * loopback requests and socket probes take real time. Waits on those therefore mix short sleeps
 * with steps and give up after a number of frames. The platform services are shared by the whole
 * process, so the fixture resets them around each case.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/Transform.h"
#include "engine/core/Workers.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/sdk/Connectivity.h"
#include "engine/sdk/LightingScenarios.h"
#include "engine/sdk/MusicPlayer.h"
#include "engine/sdk/RendererSetup.h"
#include "engine/sdk/VideoService.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextInput.h"
#include "media/CheckConnection.h"
#include "media/LoadLight.h"
#include "media/MediaContentActions.h"
#include "media/RenderProfileSwitch.h"
#include "media/Rotate.h"
#include "media/TouchControlPersistent.h"
#include "media/VideoEndController.h"
#include "media/example.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackServer.h"

namespace {

using engine::LogLevel;
using engine::Ref;
using engine::SceneObject;
using engine::sdk::CameraRenderOptions;
using engine::sdk::EdgeSmoothing;
using engine::sdk::SmoothingQuality;
using nlohmann::json;

// The platform stand-ins and the chosen quality are process-wide: every case starts from
// them as a process starts, and leaves them so.
void ResetPlatform() {
    engine::sdk::Connectivity::Reset();
    engine::sdk::MusicPlayer::Reset();
    engine::sdk::RendererSetup::Reset();
    engine::sdk::VideoService::Reset();
    RenderProfileSwitch::currentQuality = QualityProfiles::Low;
}

class LessonMedia : public engine::test::EngineTest {
protected:
    // The EngineTest base is already built when the first reset runs and still exists during the
    // second, because a derived destructor's body runs before the base is destroyed.
    LessonMedia() { ResetPlatform(); }
    ~LessonMedia() override { ResetPlatform(); }

    // Videos decode and requests travel in real time: each frame gives them a moment.
    template <class Done>
    bool StepUntil(Done done, int limit = 6000) {
        // The limit counts frames, not time: 6000 frames with 0.5 ms of sleep each allow at least
        // 3 s. The condition is asked once more on return, so one met by the last step still
        // counts. It may be called twice after it becomes true and should have no side effects.
        for (int i = 0; i < limit && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            Step();
        }
        return done();
    }
};

// A scene with two cameras (one hidden) and its lighting scenarios; profile changes apply to both.
void BuildLitScene() {
    auto lights = SceneObject::Create("lights");
    auto& scenarios = lights->Add<engine::sdk::LightingScenarios>();
    // The indexes set below count from zero in this list: high quality picks 2, "night", and low
    // quality picks 1, "day-cheap". Index 0 is used by neither, so a scenario that was never
    // switched cannot pass for a chosen one.
    scenarios.scenarios = {"day", "day-cheap", "night"};
    auto& loader = lights->Add<LoadLight>();
    loader.lightMapData = &scenarios;
    loader.lightIndexHigh = 2;
    loader.lightIndexLow = 1;
    SceneObject::Create("main camera")->Add<CameraRenderOptions>();
    auto hidden = SceneObject::Create("map camera");
    hidden->Add<CameraRenderOptions>();
    // An inactive camera must still be listed by CameraRenderOptions::All() and get the profile;
    // the count of two in the test depends on it.
    hidden->Activate(false);
}

TEST_F(LessonMedia, ProfilesSetThePipelineEveryCameraAndTheLightingScenario) {
    engine::Scenes::Register("lit", [](engine::Scene&) { BuildLitScene(); });
    engine::Scenes::Register("lit again", [](engine::Scene&) { BuildLitScene(); });
    engine::Scenes::Load("lit");
    auto switcher = SceneObject::Create("quality");
    // The switcher has to survive the load of "lit again" further down; the reference held in
    // profiles would dangle otherwise.
    engine::Scenes::KeepAcrossLoads(*switcher);
    auto& profiles = switcher->Add<RenderProfileSwitch>();
    profiles.lowAsset = std::make_shared<engine::sdk::PipelineSettings>(engine::sdk::PipelineSettings{"cheap"});
    profiles.hightAsset = std::make_shared<engine::sdk::PipelineSettings>(engine::sdk::PipelineSettings{"rich"});
    StepSeconds(0.2f);
    // Looked up anew on each call, because loading the second scene replaces the component and a
    // stored pointer would go stale.
    auto scenarios = [] { return engine::FindInScenes<engine::sdk::LightingScenarios>(); };
    EXPECT_EQ(scenarios()->Loaded(), 1);  // Low at start
    EXPECT_TRUE(Logged(LogLevel::Info, "light index Low"));

    profiles.HighQuality();
    profiles.LowQuality();
    profiles.HighQuality();  // three within 0.1 s: the last choice holds
    // The pipeline switches within the call, while cameras and lighting wait for a delay to run
    // out. So the lighting index is still 1 after 0.05 s and becomes 2 by 0.15 s.
    EXPECT_EQ(engine::sdk::RendererSetup::Pipeline()->name, "rich");
    StepSeconds(0.05f);
    EXPECT_EQ(scenarios()->Loaded(), 1);
    StepSeconds(0.1f);
    const auto all = CameraRenderOptions::All();
    ASSERT_EQ(all.size(), 2u);
    for (const auto* options : all) {
        EXPECT_EQ(options->edgeSmoothing, EdgeSmoothing::FastApproximate);
        EXPECT_EQ(options->smoothingQuality, SmoothingQuality::Low);
        EXPECT_TRUE(options->postEffects);
    }
    EXPECT_EQ(scenarios()->Loaded(), 2);
    EXPECT_EQ(RenderProfileSwitch::currentQuality, QualityProfiles::High);

    // A new scene matches the profile chosen earlier.
    engine::Scenes::Load("lit again");
    StepSeconds(0.15f);
    // No profile method was called since the load, so index 2 shows that the switcher applies the
    // current quality to a new scene by itself.
    EXPECT_EQ(scenarios()->Loaded(), 2);
    for (const auto* options : CameraRenderOptions::All()) EXPECT_TRUE(options->postEffects);

    profiles.LowQuality();
    StepSeconds(0.15f);
    for (const auto* options : CameraRenderOptions::All()) {
        EXPECT_EQ(options->edgeSmoothing, EdgeSmoothing::None);
        EXPECT_EQ(options->smoothingQuality, SmoothingQuality::Low);  // left as it was
        EXPECT_FALSE(options->postEffects);
    }
    EXPECT_EQ(scenarios()->Loaded(), 1);
    // One entry per call so far: high, low and high from the quick burst, then the later low. The
    // start and the scene load add none. The check comes before the next HighQuality call, which
    // would add a fifth.
    EXPECT_THAT(engine::sdk::RendererSetup::PipelineChanges(), ::testing::ElementsAre("rich", "cheap", "rich", "cheap"));

    // Without a LoadLight only the pipeline changes.
    engine::DestroyNow(*engine::FindInScenes<LoadLight>()->sceneObject().Find<LoadLight>());
    profiles.HighQuality();
    StepSeconds(0.2f);
    // The index keeps the 1 of the preceding low profile although the pipeline went to "rich".
    EXPECT_EQ(scenarios()->Loaded(), 1);
    EXPECT_EQ(engine::sdk::RendererSetup::Pipeline()->name, "rich");
}

TEST_F(LessonMedia, ARealVideoEndsIntoItsThumbnailAndReplayButton) {
    engine::sdk::VideoService::SetVideoFolder(std::string(SCHOOL_SOURCE_DIR) + "/content/videos");
    auto target = SceneObject::Create("video");
    auto thumbnail = SceneObject::Create("thumbnail");
    auto button = SceneObject::Create("replay");
    auto& replay = button->Add<engine::ui::Button>();
    // Set up as a scene builder does: the fields are in place when the object first becomes active.
    auto holder = SceneObject::Create("controller");
    holder->Activate(false);
    auto& controller = holder->Add<VideoEndController>();
    controller.target = target;
    controller.thumbnail = thumbnail;
    controller.replayButton = &replay;
    holder->Activate(true);
    Step();
    // The controller hides both objects itself once it is active; the test created them visible.
    EXPECT_FALSE(thumbnail->IsActive());
    EXPECT_FALSE(button->IsActive());

    auto shown = engine::sdk::VideoService::Show("lesson-counting", *target);
    ASSERT_TRUE(shown);
    auto* player = *shown;
    player->looping = true;  // the controller switches it off
    Step();
    // Nothing hands the player to the controller: it finds it on the target within one frame of
    // Show.
    EXPECT_EQ(controller.player.Get(), player);
    EXPECT_FALSE(player->looping);
    // This wait relies on looping being off, since a looping video would start over instead of
    // ending. The frame limit turns a stuck decoder into a failure.
    ASSERT_TRUE(StepUntil([&] { return player->state() == engine::video::VideoState::Ended; })) << player->error();
    EXPECT_TRUE(thumbnail->IsActive());
    EXPECT_TRUE(button->IsActive());

    // The replay plays it again; its second end changes nothing.
    thumbnail->Activate(false);
    replay.clicked.Invoke();
    // Checked before the wait because the state was Ended until the click; without a restart the
    // wait below would succeed at once. The thumbnail was hidden by hand so that the second end
    // could be seen to leave it hidden.
    EXPECT_TRUE(player->IsRolling());
    ASSERT_TRUE(StepUntil([&] { return player->state() == engine::video::VideoState::Ended; }));
    EXPECT_FALSE(thumbnail->IsActive());

    // An id the video service does not know is a logged failure, and the controller keeps waiting.
    EXPECT_FALSE(engine::sdk::VideoService::Show("no-such-lesson", *SceneObject::Create("other")));
    EXPECT_TRUE(Logged(LogLevel::Error, "no-such-lesson"));
}

TEST_F(LessonMedia, MusicActionsAndTheSamplePlayer) {
    RegisterMediaContentActions();
    using engine::sdk::MusicPlayer;
    using engine::sdk::MusicState;
    // This call is entry 0 of Calls(), which is why pause and resume are expected at 1 and 2 and
    // the total is 3.
    MusicPlayer::Stream("https://music.test/song.ogg", true, 0.5f, {});
    auto graph = engine::fsm::GraphBuilder("music")
                     .State("pause")
                     .Action("AudioManagerPauseMusic")
                     .On("FINISHED", "resume")
                     .State("resume")
                     .Action("AudioManagerResumeMusic")
                     .On("FINISHED", "done")
                     .State("done")
                     .Build();
    auto& machine = SceneObject::Create("fsm")->Add<engine::fsm::StateMachine>();
    ASSERT_TRUE(machine.Use(graph).ok());
    // One frame is enough for both actions: each finishes at once, and the machine follows
    // FINISHED from "pause" through "resume" to "done" in the same step.
    Step();
    EXPECT_EQ(machine.ActiveStateName(), "done");
    ASSERT_EQ(MusicPlayer::Calls().size(), 3u);
    EXPECT_EQ(MusicPlayer::Calls()[1].kind, engine::sdk::MusicCall::Kind::Pause);
    EXPECT_EQ(MusicPlayer::Calls()[2].kind, engine::sdk::MusicCall::Kind::Resume);
    EXPECT_EQ(MusicPlayer::State(), MusicState::Playing);

    auto object = SceneObject::Create("sample");
    auto& input = object->Add<engine::ui::TextInput>();
    auto& sample = object->Add<example>();
    sample._input = &input;
    const struct {
        const char* typed;
        bool plays;
    } cases[] = {{"ftp://music.test/a.ogg", false},   {"music.test/a.ogg", false},
                 {"see http://music.test/b.ogg", true}, {"https://music.test/c.ogg", true},
                 {"file:///songs/d.ogg", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto before = MusicPlayer::Calls().size();
        input.SetText(c.typed);
        sample.loadMusicFromURL();
        // Counted against the value before the call, since earlier cases leave their calls in the
        // list. It is fatal because the checks below read the last entry as this case's own.
        ASSERT_EQ(MusicPlayer::Calls().size(), before + (c.plays ? 1 : 0));
        if (c.plays) {
            EXPECT_EQ(MusicPlayer::Address(), c.typed);
            EXPECT_FALSE(MusicPlayer::Calls().back().looping);
            EXPECT_EQ(MusicPlayer::Volume(), 1.0f);
        }
    }
    bool loaded = false;
    engine::Scenes::Register("example_scene_2", [&](engine::Scene&) { loaded = true; });
    sample.loadNextScene();
    // No step in between: the scene's builder has run by the time loadNextScene returns.
    EXPECT_TRUE(loaded);
}

// A loopback port that accepts connections while open.
class Listener {
public:
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which asks the kernel for a free one;
        // getsockname reads back the number it chose.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        // No accept call is needed: the kernel completes the handshake for connections waiting in
        // the backlog, which is all a connecting probe has to see.
        listen(fd_, 16);
    }
    ~Listener() { Close(); }
    int port() const { return port_; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        // Forgetting the descriptor makes a second Close harmless. Otherwise the destructor, after
        // an explicit Close, could close a number the process has since given to something else.
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(LessonMedia, TheOfflineNoticeFollowsTheConnection) {
    using engine::sdk::Connectivity;
    using engine::sdk::NetworkReach;
    Listener host;
    Connectivity::SetProbeHost("127.0.0.1", host.port());
    Connectivity::OverrideReach(NetworkReach::LocalNetwork);
    auto notice = SceneObject::Create("offline notice");
    notice->Activate(false);
    auto& watcher = SceneObject::Create("connection")->Add<CheckConnection>();
    watcher.errorImage = notice;
    // Logged before any frame was stepped, so the first check starts as the component is added,
    // with the reach set above. Probe host and reach therefore have to be configured first.
    EXPECT_TRUE(Logged(LogLevel::Info, "OnStartCheck: True"));
    // Probes connect in real time while the game's clock is stepped: a frame with a probe in
    // flight gives the connection a moment, so 2 s of game time are never a few microseconds.
    const auto StepProbing = [&](auto done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) {
            if (watcher.ping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step();
        }
        return done();
    };
    // An empty ping means the first probe is over. Only then does a hidden notice say that the
    // host was reached, because the notice was hidden from the start.
    ASSERT_TRUE(StepProbing([&] { return !watcher.ping; }, 200));
    EXPECT_FALSE(notice->IsActive());

    // The host goes away: the next check's probe fails and the notice shows.
    host.Close();
    // Passes the time to the next check in one go; the loop after it then gives the refused
    // connection real time to be noticed.
    StepSeconds(3.0f);
    ASSERT_TRUE(StepProbing([&] { return notice->IsActive(); }, 200));
    EXPECT_TRUE(watcher.isInternetAvailable);

    // Back: the following check hides it again.
    Listener again;
    // The new listener may get a different port, so the probe target has to be set again.
    Connectivity::SetProbeHost("127.0.0.1", again.port());
    ASSERT_TRUE(StepProbing([&] { return !notice->IsActive(); }, 400));
    EXPECT_FALSE(watcher.isInternetAvailable);

    // No network at all: offline at the check, no probe sent.
    Connectivity::OverrideReach(NetworkReach::None);
    // Taken after the reach changes and compared once the notice shows: an equal count means that
    // the missing network alone decided it.
    const auto probes = Connectivity::Probes().size();
    ASSERT_TRUE(StepProbing([&] { return notice->IsActive(); }, 400));
    EXPECT_EQ(Connectivity::Probes().size(), probes);
    EXPECT_TRUE(Logged(LogLevel::Info, "OnStartCheck: False"));
}

TEST_F(LessonMedia, AProbeHasTwoSecondsToAnswer) {
    using engine::sdk::Connectivity;
    Connectivity::OverrideReach(engine::sdk::NetworkReach::LocalNetwork);
    // With manual probes no socket is involved; a probe stays open until the test answers it, so
    // the timing depends on stepped time alone.
    Connectivity::UseManualProbes(true);
    auto notice = SceneObject::Create("offline notice");
    auto& watcher = SceneObject::Create("connection")->Add<CheckConnection>();
    watcher.errorImage = notice;
    // Called by hand so that the case begins offline and the first answer has a visible effect:
    // the notice goes away.
    watcher.InternetIsNotAvailable();

    StepSeconds(1.9f);
    ASSERT_TRUE(watcher.ping);
    watcher.ping->Answer(1900);
    Step();
    EXPECT_FALSE(notice->IsActive());  // online
    EXPECT_FALSE(watcher.ping);

    StepSeconds(1.1f);  // the next check went out at 3 s
    ASSERT_TRUE(watcher.ping);
    // A second handle to the probe, so that it can still be answered after the watcher has dropped
    // its own.
    const auto open = watcher.ping;
    StepSeconds(1.9f);
    EXPECT_FALSE(notice->IsActive());
    StepSeconds(0.1f);
    EXPECT_TRUE(notice->IsActive());  // still open at 2 s: offline, and dropped
    EXPECT_FALSE(watcher.ping);
    // A late answer, however short the time it reports, must not bring the watcher back online.
    open->Answer(10);
    Step();
    EXPECT_TRUE(notice->IsActive());
}

TEST_F(LessonMedia, TheVersionCheckComparesTheTextExactly) {
    RegisterMediaContentActions();
    // The local side of each comparison. The trailing newline of "/newline" is enough to make the
    // texts differ, and the 503 page is compared as text like any other reply, so it leads to
    // "other" and not to "error".
    engine::Platform::SetVersion("2.4");
    engine::test::LoopbackServer server;
    server.Reply("GET", "/same", 200, "2.4");
    server.Reply("GET", "/newline", 200, "2.4\n");
    server.Reply("GET", "/newer", 200, "2.5");
    server.Reply("GET", "/page", 503, "<h1>down</h1>");
    const struct {
        std::string address;
        const char* state;
        const char* remote;
    } cases[] = {
        {server.Url("/same"), "same", "2.4"},
        {server.Url("/newline"), "other", "2.4\n"},
        {server.Url("/newer"), "other", "2.5"},
        {server.Url("/page"), "other", "<h1>down</h1>"},
        {"http://127.0.0.1:1/closed", "error", "not downloaded yet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // The action writes the reply into "remote" and sends one of the three events named in its
        // parameters. Each event has its own end state, so the active state's name tells which was
        // sent.
        auto graph = engine::fsm::GraphBuilder("version")
                         .Text("link", c.address)
                         .Text("remote")
                         .State("check")
                         .Action("VersionChecker", {{"stringLink", engine::fsm::Var("link")},
                                                    {"remoteVersion", engine::fsm::Var("remote")},
                                                    {"isTrue", "SAME"},
                                                    {"isFalse", "OTHER"},
                                                    {"isError", "ERROR"}})
                         .On("SAME", "same")
                         .On("OTHER", "other")
                         .On("ERROR", "error")
                         .State("same")
                         .State("other")
                         .State("error")
                         .Build();
        auto& machine = SceneObject::Create("fsm")->Add<engine::fsm::StateMachine>();
        ASSERT_TRUE(machine.Use(graph).ok());
        Step();
        // The action puts this placeholder into the variable before a reply arrives. A request
        // that fails leaves it there, which is what the closed-port case expects at the end.
        EXPECT_EQ(machine.Variables().GetText("remote"), "not downloaded yet");
        ASSERT_TRUE(StepUntil([&] { return machine.ActiveStateName() != "check"; }));
        EXPECT_EQ(machine.ActiveStateName(), c.state);
        EXPECT_EQ(machine.Variables().GetText("remote"), c.remote);
    }
}

TEST_F(LessonMedia, KeepAliveObjectsAndTheSpinningObject) {
    engine::Scenes::Register("next", [](engine::Scene&) {});
    auto first = SceneObject::Create("touch");
    auto& kept = first->Add<TouchControlPersistent>();
    auto second = SceneObject::Create("touch copy");
    second->Add<TouchControlPersistent>();
    Step();
    EXPECT_EQ(TouchControlPersistent::Instance(), &kept);
    // The reference turns false once its object is destroyed. The first component stays the
    // instance and the later copy removes its whole object.
    EXPECT_FALSE(second);
    engine::Scenes::Load("next");
    Step();
    // Loading a scene drops the objects of the old one unless they are kept, so a live reference
    // here shows that the component kept its object.
    EXPECT_TRUE(first);

    auto spinner = SceneObject::Create("spinner");
    spinner->transform().SetEulerAngles({10, 30, 0});
    spinner->Add<Rotate>();
    StepFrames(10, 0.05f);  // the first frame takes the angles, then each turns 5 degrees
    // Starting at 30, ten frames of 5 degrees each give 80. The other axis has to stay at its 10.
    EXPECT_NEAR(spinner->Find<Rotate>()->angle.y, 30 + 100 * 0.05f * 10, 1e-3f);
    EXPECT_NEAR(spinner->Find<Rotate>()->angle.x, 10, 1e-4f);
}

}  // namespace
