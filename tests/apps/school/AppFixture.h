#pragma once
// What the app's tests share: the learning service in this process (on a free port, with a
// database beside the test's data folder), the app opened on an offscreen target driven by a
// scripted device, and frames of real time while the service answers on its own threads.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "apps/school/SchoolApp.h"
#include "engine/audio/Mixer.h"
#include "engine/camera/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/sdk/MusicPlayer.h"
#include "engine/ui/ScreenRect.h"
#include "engine/web/Transport.h"
#include "media/General.h"
#include "progress/LeaderboardController.h"
#include "service/LearningService.h"
#include "tests/support/Harness.h"

namespace school::test {

class AppTest : public engine::test::EngineTest {
protected:
    static constexpr const char* kSecret = "app test secret";
    static constexpr const char* kPassword = "family password";
    static constexpr float kFrame = 1.0f / 60.0f;

    // The leaderboard client is set up once per process; each case's app sets up its own. The
    // sounds heard and the music's state are the process's too: each case starts without them.
    void SetUp() override {
        ForgetProcessState();
        StartService();
    }
    static void ForgetProcessState() {
        pellowen::LeaderboardController::Forget();
        engine::audio::Mixer::ClearHistory();
        engine::sdk::MusicPlayer::Reset();
        General::MusicFlag = 0;
    }
    void TearDown() override {
        app.reset();
        ForgetProcessState();
        engine::input::Input::UseDevice(nullptr);
        engine::web::Transport::CloseIdleConnections();
        if (service) service->Stop();
    }

    // With `mail`, the service writes the mails it sends (reset links) to outbox.jsonl in
    // `serviceDir`; with `activation`, new accounts wait for their activation link.
    void StartService(bool mail = false, bool activation = false) {
        serviceDir = engine.dataDir() + "-service";
        std::filesystem::create_directories(serviceDir);
        learning::ServiceOptions options;
        options.db = (serviceDir / "service.db").string();
        if (mail || activation) options.outbox = (serviceDir / "outbox.jsonl").string();
        options.requireActivation = activation;
        options.secret = kSecret;
        options.fastPasswordHashing = true;
        auto started = learning::LearningService::Start(options);
        ASSERT_TRUE(started) << started.error;
        service = std::move(started.service);
    }

    // The app's settings for this test's service; `screen` opens that screen directly.
    AppSettings Settings(const std::string& screen = "") const {
        AppSettings settings;
        settings.serviceUrl = service->BaseUrl();
        settings.secret = kSecret;
        settings.password = kPassword;
        if (!screen.empty()) settings.screen = screen;
        settings.demoFamily = family;
        return settings;
    }

    // Opens the app on `screen` at `size` and waits until it is shown. Not `direct`, the app
    // starts where it starts without being told a screen, and `screen` is where that leads.
    void Open(const std::string& screen, glm::ivec2 size = {1280, 720}, bool direct = true) {
        this->size = size;
        device = std::make_shared<engine::input::ScriptedDevice>();
        device->SetScreen(size);
        engine::input::Input::UseDevice(device);
        engine::camera::Camera::SetScreenSize(size.x, size.y);
        auto t = engine::render::OffscreenTarget::Create(size);
        ASSERT_TRUE(t) << t.error();
        target = std::move(*t);
        auto started = SchoolApp::Start(*target, Settings(direct ? screen : ""));
        ASSERT_TRUE(started) << started.error();
        app = std::move(*started);
        ASSERT_TRUE(Shows(screen)) << "the flow waits in " << app->flow()->ActiveStateName();
    }

    // Frames of real time until `done` holds; false when `seconds` pass first.
    template <class Done>
    bool Until(Done done, int seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Step(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Until the screen is shown, and two frames more for it to settle.
    bool Shows(const std::string& screen, int seconds = 60) {
        const bool shown = Until([&] { return SchoolApp::ShownScreen() == screen; }, seconds);
        StepFrames(2, kFrame);
        return shown;
    }

    static engine::ui::ScreenRect* Rect(const std::string& path) {
        auto* o = engine::SceneObject::FindNamed(path);
        return o ? o->Find<engine::ui::ScreenRect>() : nullptr;
    }
    // Screen pixels (origin bottom-left) of the centre of a shown element, by its path.
    static glm::vec2 CentreOf(const std::string& path) {
        auto* r = Rect(path);
        EXPECT_NE(r, nullptr) << path;
        return r ? r->screenRect().centre() : glm::vec2(-100);
    }
    // A click at the element's centre, and `frames` frames for it to land.
    void Click(const std::string& path, int frames = 3) {
        device->Now().Click(CentreOf(path));
        StepFrames(frames, kFrame);
    }

    std::filesystem::path serviceDir;
    std::unique_ptr<learning::LearningService> service;
    std::shared_ptr<engine::input::ScriptedDevice> device;
    std::unique_ptr<engine::render::OffscreenTarget> target;
    std::unique_ptr<SchoolApp> app;
    glm::ivec2 size{1280, 720};
    std::map<std::string, std::string> family;  // the demo family's texts, when set before Open
};

}  // namespace school::test
