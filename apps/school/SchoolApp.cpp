/*
 * Sets up the app on a draw target, drives it in real time and takes it down again. Start creates
 * the renderer, registers the screens, reads the flow graph, hands the settings to the session and
 * services, and then makes two scene objects: one for interface events and the back key, one for
 * the state machine. From there the flow decides which screen is shown, and the screen's name is
 * read back from ScreenRegistry. The session, the sounds and the registry are shared by the whole
 * process, so one app should be gone before the next starts.
 */
#include "apps/school/SchoolApp.h"

#include <fstream>
#include <thread>

#include "accounts/Kelm_Credentials.h"
#include "apps/school/AppSounds.h"
#include "apps/school/AvatarPictures.h"
#include "apps/school/FlowActions.h"
#include "apps/school/SchoolFlow.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "apps/school/screens/AppScreens.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/GraphFile.h"
#include "engine/input/Input.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiEvents.h"
#include "media/MediaContentActions.h"
#include "progress/LeaderboardController.h"

namespace school {

namespace {
// The device's back key (Escape on a desktop) tells the flow "BACK"; where the flow's state
// has no way back, nothing happens. Keys that go to a text being typed are the text's.
class BackKey : public engine::Component {
public:
    engine::Ref<engine::fsm::StateMachine> flow;

protected:
    void OnFrame() override {
        // The reference is empty until the end of Start, and a key press before that is ignored.
        if (!flow || !engine::input::Input::Pressed(engine::input::Key::Back)) return;
        for (auto* input : engine::FindAllInScenes<engine::ui::TextInput>())
            if (input->editing()) return;
        flow->SendEvent("BACK");
    }
};
}  // namespace

// Start checks the wanted screen against this list, so a new screen must be added here before a
// setting can open it.
const std::vector<std::string>& SchoolApp::ScreenNames() {
    static const std::vector<std::string> names = {"login", "students", "home", "leaderboard", "wordsearch",
                                                   "memory", "tracing-menu", "tracing", "lessons", "school",
                                                   "school-library", "school-hall", "school-field"};
    return names;
}

engine::Result<engine::fsm::Graph> SchoolApp::Flow() {
    // The actions are registered before the parse, so that they are known by the time the graph is
    // read.
    RegisterFlowActions();
    RegisterMediaContentActions();  // the music's pause and resume
    return engine::fsm::GraphFile::Parse(SchoolFlow(), "school.json");
}

engine::Result<std::unique_ptr<SchoolApp>> SchoolApp::Start(engine::render::DrawTarget& target,
                                                            const AppSettings& settings) {
    // Each failure below returns by destroying this half-built app, so the destructor has to cope
    // with whatever is not made yet.
    std::unique_ptr<SchoolApp> app(new SchoolApp());
    auto renderer = engine::render::Renderer::Create(target);
    if (!renderer) return renderer.failure();
    app->renderer_ = std::move(*renderer);
    app->renderer_->clearColor = {1.00f, 0.965f, 0.898f, 1.0f};
    app->renderer_->AttachToFrameLoop();

    AvatarPictures::RegisterAll();
    RegisterAppScreens();
    auto graph = Flow();
    if (!graph) return graph.failure();
    if (settings.screen) {
        const auto& names = ScreenNames();
        if (std::find(names.begin(), names.end(), *settings.screen) == names.end())
            return engine::Fail("there is no screen \"" + *settings.screen + "\"");
        // Every screen but the sign-in needs an account: the demo family signs in first.
        graph->start = *settings.screen == "login" ? "Login" : "Demo form";
    }

    Session& session = Session::Current();
    session.serviceUrl = settings.serviceUrl;
    session.secret = settings.secret;
    Kelm_Credentials::SetPhpScriptsLocation(settings.serviceUrl);
    std::string base = settings.serviceUrl;
    // The leaderboard takes the address without its closing slash, while the session and the
    // credentials keep it. One slash at most is removed.
    if (!base.empty() && base.back() == '/') base.pop_back();
    pellowen::LeaderboardController::Setup(settings.secret, base);

    AppSounds::Start();
    auto events = engine::SceneObject::Create("ui events");
    app->events_ = events;
    events->Add<engine::ui::UiEvents>().tabNavigates = true;  // from field to field, as forms do
    auto& back = events->Add<BackKey>();
    app->owner_ = engine::SceneObject::Create("school flow");
    auto& machine = app->owner_->Add<engine::fsm::StateMachine>();
    if (auto used = machine.Use(*graph); !used) return used.failure();
    // The texts are set after Use, so that they replace the flow's own. The demo family comes
    // last, so an entry named like one of the texts above would win over it.
    auto& v = machine.Variables();
    v.SetText("serviceUrl", settings.serviceUrl);
    v.SetText("secret", settings.secret);
    v.SetText("password", settings.password);
    if (settings.screen && *settings.screen != "login") v.SetText("openScreen", *settings.screen);
    for (const auto& [name, text] : settings.demoFamily) v.SetText(name, text);
    // Show reads the seed when it builds a screen, so it has to be set before the flow shows one
    // that draws random numbers.
    ScreenRegistry::SeedScreens(settings.seed);
    app->flow_ = engine::Ref<engine::fsm::StateMachine>(machine);
    back.flow = app->flow_;
    return app;
}

SchoolApp::~SchoolApp() {
    // Everything the app made goes with it, so that another app can start in the same process.
    ScreenRegistry::Hide();
    // The registry outlives the app, and a seed left there would still apply to screens shown
    // later in the process.
    ScreenRegistry::SeedScreens(std::nullopt);
    AppSounds::Stop();
    // The renderer is a member and is released after this body, so the scene objects are gone
    // before it. Both checks are for a Start that failed early.
    if (owner_) engine::DestroyNow(*owner_);
    if (events_) engine::DestroyNow(*events_);
}

const std::string& SchoolApp::ShownScreen() { return ScreenRegistry::Shown(); }

engine::Status SchoolApp::Screenshot(const std::filesystem::path& file) {
    auto pixels = renderer_->ReadPixels();
    if (!pixels) return pixels.failure();
    auto png = (*pixels)->EncodeToPng();
    if (!png) return png.failure();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return engine::Fail("cannot write " + file.string());
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    out.close();
    // Checked again after closing, because buffered bytes may reach the disk only then and a full
    // disk shows up here.
    if (!out) return engine::Fail("cannot write " + file.string());
    return engine::Ok();
}

bool SchoolApp::StepUntilShown(RealTimeFrames& frames, const std::string& screen, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // The screen is compared before the deadline, so one that is already shown gives true even
    // with a timeout of 0. The deadline is looked at between frames; a slow frame can overrun it.
    while (ShownScreen() != screen) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Every screen but the sign-in starts by signing the demo family in; back at the
        // sign-in, that failed, and waiting longer changes nothing.
        if (screen != "login" && ShownScreen() == "login") return false;
        frames.Next();
    }
    return true;
}

engine::Status SchoolApp::ShootAfter(RealTimeFrames& frames, int count, const std::filesystem::path& file) {
    // With a count of 0 no frame is stepped and the picture is of the last one drawn before.
    for (int i = 0; i < count; ++i) frames.Next();
    if (auto& e = renderer_->lastError()) return engine::Fail("drawing failed: " + *e);
    return Screenshot(file);
}

void RealTimeFrames::Next() {
    using namespace std::chrono;
    // The schedule advances by a fixed amount from when the object was made, not from now. After a
    // 40 ms frame the next two start without a wait, until the schedule is caught up; a long pause
    // before a call is made up in the same way by a burst of frames.
    next_ += duration_cast<steady_clock::duration>(duration<double>(1.0 / 60.0));
    // The app's time moves by 1/60 second however long the frame really took.
    engine::Engine::Step(1.0f / 60.0f);
    std::this_thread::sleep_until(next_);
}

}  // namespace school
