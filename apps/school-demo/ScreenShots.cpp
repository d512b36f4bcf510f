#include "apps/school-demo/ScreenShots.h"

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include "apps/school/SchoolApp.h"
#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/render/OffscreenTarget.h"

namespace demo {

namespace {

// Frames at 60 per second of real time, so that the service's replies arrive between them as
// they do in the app.
class Pacer {
public:
    void Frame() {
        using namespace std::chrono;
        next_ += duration_cast<steady_clock::duration>(duration<double>(1.0 / 60.0));
        engine::Engine::Step(1.0f / 60.0f);
        std::this_thread::sleep_until(next_);
    }

private:
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

std::string Shoot(engine::render::OffscreenTarget& target, const ScreenShotSettings& s, const std::string& screen,
                  const std::filesystem::path& file) {
    school::AppSettings app;
    app.serviceUrl = s.serviceUrl;
    app.secret = s.secret;
    app.password = s.password;
    app.screen = screen;
    auto started = school::SchoolApp::Start(target, app);
    if (!started) return started.error();
    Pacer pacer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(s.timeoutSeconds);
    while (school::SchoolApp::ShownScreen() != screen) {
        if (std::chrono::steady_clock::now() > deadline) {
            auto* flow = (*started)->flow();
            return "the screen did not open (the app waits in \"" +
                   std::string(flow ? flow->ActiveStateName() : std::string_view()) + "\")";
        }
        pacer.Frame();
    }
    for (int i = 0; i < s.frames; ++i) pacer.Frame();
    if (auto& e = (*started)->renderer().lastError()) return "drawing failed: " + *e;
    if (auto shot = (*started)->Screenshot(file); !shot) return shot.error();
    return {};
}

}  // namespace

engine::Result<std::vector<ScreenShot>> ShootEveryScreen(const ScreenShotSettings& settings) {
    std::error_code error;
    std::filesystem::create_directories(settings.folder, error);
    if (error) return engine::Fail("cannot make " + settings.folder.string() + ": " + error.message());
    const glm::ivec2 size{settings.width, settings.height};
    auto target = engine::render::OffscreenTarget::Create(size);
    if (!target) return engine::Fail("cannot draw offscreen: " + target.error());
    auto device = std::make_shared<engine::input::ScriptedDevice>();
    device->SetScreen(size);
    engine::input::Input::UseDevice(device);
    engine::camera::Camera::SetScreenSize(size.x, size.y);

    std::vector<ScreenShot> shots;
    for (const std::string& screen : school::SchoolApp::ScreenNames()) {
        ScreenShot shot{screen, settings.folder / (screen + ".png"), {}};
        shot.problem = Shoot(**target, settings, screen, shot.file);
        // Each screen starts from an empty world, as the app does when it starts.
        engine::Engine::Shutdown();
        shots.push_back(std::move(shot));
    }
    engine::input::Input::UseDevice(nullptr);
    return shots;
}

}  // namespace demo
