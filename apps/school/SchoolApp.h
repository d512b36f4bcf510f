#pragma once
// The app without its command line: fonts, screens, the avatar pictures and the flow graph on
// a draw target, so that the program, its tests and its benchmark run it the same way.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/render/DrawTarget.h"
#include "engine/render/Renderer.h"

namespace school {

// Frames at 60 per second of real time, so that the service's replies arrive between them as
// they would in the window.
class RealTimeFrames {
public:
    void Next();

private:
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

struct AppSettings {
    std::string serviceUrl;  // ends in "/"
    std::string secret;      // the leaderboard secret of that service
    std::string password;    // the demo family's password
    // Opens this screen at once; screens other than "login" sign the demo family in first.
    std::optional<std::string> screen;
    // The demo family's texts in the flow ("studentName1", "country", ...), in place of the
    // flow's own, for a family registered by this run.
    std::map<std::string, std::string> demoFamily;
    // Seeds the random source, so that the games' boards come out the same every run.
    std::optional<std::uint32_t> seed;
};

class SchoolApp {
public:
    // The screen names the flow knows, in the order --help lists them.
    static const std::vector<std::string>& ScreenNames();
    // The flow graph built into the program (content/flows/school.json).
    static engine::Result<engine::fsm::Graph> Flow();

    static engine::Result<std::unique_ptr<SchoolApp>> Start(engine::render::DrawTarget& target, const AppSettings& settings);
    ~SchoolApp();

    engine::fsm::StateMachine* flow() const { return flow_.Get(); }
    engine::render::Renderer& renderer() { return *renderer_; }
    // The screen shown now; empty while the flow is between screens.
    static const std::string& ShownScreen();

    // Writes the last drawn frame as a PNG file.
    engine::Status Screenshot(const std::filesystem::path& file);

    // Frames in real time until `screen` is shown; false when `timeoutSeconds` pass first, or
    // at once when the flow came back to the sign-in instead (the demo family could not sign
    // in: a refused connection, a wrong password; the flow's "message" says why).
    static bool StepUntilShown(RealTimeFrames& frames, const std::string& screen, double timeoutSeconds);
    // `count` more frames in real time, then the last of them as a PNG file; fails when drawing
    // failed on the way.
    engine::Status ShootAfter(RealTimeFrames& frames, int count, const std::filesystem::path& file);

private:
    SchoolApp() = default;
    std::unique_ptr<engine::render::Renderer> renderer_;
    engine::Ref<engine::SceneObject> owner_, events_;
    engine::Ref<engine::fsm::StateMachine> flow_;
};

}  // namespace school
