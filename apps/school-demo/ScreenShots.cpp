/*
 * Starts the school app once for each of its screens, waits until that screen is shown, and writes
 * a PNG of it. The offscreen target, the scripted input device and the camera size are set up once
 * and shared by all the runs, while the engine is shut down after each one. A screen's failure is
 * kept as text in its own entry, so the loop goes on; only the folder or the target failing ends
 * the whole call.
 */
#include "apps/school-demo/ScreenShots.h"

#include <memory>
#include <system_error>

#include "apps/school/SchoolApp.h"
#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/render/OffscreenTarget.h"

namespace demo {

namespace {

// The app lives in a local of this function, so it is gone again before the caller shuts the
// engine down.
std::string Shoot(engine::render::OffscreenTarget& target, const ScreenShotSettings& s, const std::string& screen,
                  const std::filesystem::path& file) {
    school::AppSettings app;
    app.serviceUrl = s.serviceUrl;
    app.secret = s.secret;
    app.password = s.password;
    app.screen = screen;
    auto started = school::SchoolApp::Start(target, app);
    if (!started) return started.error();
    school::RealTimeFrames frames;
    if (!school::SchoolApp::StepUntilShown(frames, screen, s.timeoutSeconds)) {
        auto* flow = (*started)->flow();
        const std::string said = flow ? flow->Variables().GetText("message").value_or("") : "";
        // Still being on the login screen with a message set means the sign-in was refused, which
        // tells more than the state name reported otherwise.
        if (school::SchoolApp::ShownScreen() == "login" && !said.empty())
            return "the demo family could not sign in: " + said;
        return "the screen did not open (the app waits in \"" +
               std::string(flow ? flow->ActiveStateName() : std::string_view()) + "\")";
    }
    if (auto shot = (*started)->ShootAfter(frames, s.frames, file); !shot) return shot.error();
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
    // Device, camera and target take the same size, so that pointer positions and layout agree
    // with the picture.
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
