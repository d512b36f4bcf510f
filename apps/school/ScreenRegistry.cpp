/*
 * Holds the screen factories by name and at most one built screen at a time. Show takes the old
 * screen down, builds a root that scales to the display, and hands the factory a ScreenContext,
 * through which the screen reaches its flow, its variables and the session. A component on the
 * root watches the display's shape; when it turns, it sets a flag that a system in the input phase
 * answers by showing the same screen again. All of it works on one registry object, without locks,
 * so calls belong on the thread that runs the frames.
 */
#include "apps/school/ScreenRegistry.h"

#include <algorithm>
#include <map>

#include "apps/school/Session.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Systems.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenScaler.h"

namespace school {

namespace {
// Show sets shown, root and context together and Hide clears them together; the factories and the
// seed outlast the screens.
struct Registry {
    std::map<std::string, ScreenFactory, std::less<>> factories;
    std::string shown;
    engine::Ref<engine::SceneObject> root;
    std::unique_ptr<ScreenContext> context;
    bool rebuild = false;
    std::optional<std::uint32_t> seed;
};
Registry& R() {
    // Never deleted, so it can still be used while other statics are torn down at exit.
    static Registry* r = new Registry();
    return *r;
}
// The reference area a screen is laid out in: 1280 × 720 on a landscape screen, 720 × 1280 on
// a portrait one (a phone or a tablet held upright), so that upright screens get layouts of
// their own instead of a landscape one shrunk to the width.
glm::vec2 ReferenceFor(glm::vec2 screen) { return screen.x < screen.y ? glm::vec2{720, 1280} : glm::vec2{1280, 720}; }

// Keeps the whole reference area on the screen, whatever its shape: screens narrower than the
// reference fit its width, wider ones its height. A screen that turns between landscape and
// portrait is built again in the other layout.
class FitReference : public engine::Component {
public:
    bool builtPortrait = false;

    void Fit() {
        auto* scaler = Find<engine::ui::ScreenScaler>();
        auto* canvas = Find<engine::ui::Canvas>();
        if (!scaler || !canvas) return;
        const glm::vec2 screen(engine::input::Input::ScreenSize());
        const glm::vec2 reference = ReferenceFor(screen);
        // 0 fits the width, 1 the height. 800 × 600 has a ratio of 1.33, below 1.78, and fits the
        // width at 0.625; 1920 × 800 has 2.4 and fits the height at 1.11. The lower limit of 1
        // keeps a screen of no height from dividing by zero.
        const float match = screen.x / std::max(screen.y, 1.0f) < reference.x / reference.y ? 0.0f : 1.0f;
        // Fit runs every late frame, and this keeps the canvas from being marked changed when
        // nothing moved.
        if (scaler->heightShare == match && scaler->designSize == reference) return;
        scaler->designSize = reference;
        scaler->heightShare = match;
        canvas->MarkChanged();
    }

protected:
    void OnLateFrame() override {
        const glm::vec2 screen(engine::input::Input::ScreenSize());
        // Only a flag is set, because building again destroys the object this component sits on. A
        // square screen counts as landscape.
        if ((screen.x < screen.y) != builtPortrait) R().rebuild = true;
        Fit();
    }
};

// Builds the shown screen again, between frames, once it turned.
void RebuildTurned() {
    Registry& r = R();
    if (!r.rebuild) return;
    r.rebuild = false;
    if (r.shown.empty() || !r.context) return;
    // Both are taken out before Show, which calls Hide: that clears r.shown and frees the context.
    // Passing r.shown itself would leave Show with a view of a cleared string.
    const std::string name = r.shown;
    engine::fsm::StateMachine* flow = r.context->flow();
    ScreenRegistry::Show(name, flow);
}

}  // namespace

ScreenContext::ScreenContext(std::string name, engine::ui::ScreenRect& root, engine::fsm::StateMachine* flow)
    : name_(std::move(name)), rootObject_(&root.sceneObject()), root_(&root) {
    if (flow) flow_ = engine::Ref<engine::fsm::StateMachine>(*flow);
}

void ScreenContext::Go(std::string_view event) const {
    if (flow_) flow_->SendEvent(event);
    else engine::Log::Info("screen " + name_ + ": " + std::string(event) + " (no flow to take it)");
}

bool ScreenContext::portrait() const {
    const glm::vec2 screen(engine::input::Input::ScreenSize());
    return screen.x < screen.y;
}

glm::vec2 ScreenContext::size() const {
    // At least one pixel each way, so that the ratio and the factor below are never a division by
    // zero.
    const glm::vec2 screen = glm::max(glm::vec2(engine::input::Input::ScreenSize()), glm::vec2(1));
    const glm::vec2 reference = ReferenceFor(screen);
    // The same choice between width and height as FitReference makes, so the result is the display
    // in layout units: 800 × 600 gives 1280 × 960, and 1920 × 800 gives 1728 × 720. Neither side
    // is smaller than the reference.
    const float factor = screen.x / screen.y < reference.x / reference.y ? screen.x / reference.x : screen.y / reference.y;
    return screen / factor;
}

engine::fsm::Variables* ScreenContext::variables() const { return flow_ ? &flow_->Variables() : nullptr; }

Session& ScreenContext::session() const { return Session::Current(); }

// For objects outside the screen's root that should go with the screen: Hide destroys them before
// the root.
void ScreenContext::Keep(engine::SceneObject& object) { kept_.emplace_back(object); }

// A second factory under the same name replaces the first; a screen already built from the old one
// stays as it is.
void ScreenRegistry::Register(std::string name, ScreenFactory factory) { R().factories[std::move(name)] = std::move(factory); }

bool ScreenRegistry::Has(std::string_view name) { return R().factories.find(name) != R().factories.end(); }

std::vector<std::string> ScreenRegistry::Names() {
    std::vector<std::string> out;
    // In the map's sorted order, not in the order of registration.
    for (const auto& [name, f] : R().factories) out.push_back(name);
    return out;
}

bool ScreenRegistry::Show(std::string_view name, engine::fsm::StateMachine* flow) {
    // Runs once, at the first Show, so that the turn watcher is added to the systems a single
    // time.
    static const bool watching = [] {
        engine::Systems::Add(engine::Phase::Input, engine::SystemOrder::kDevices + 10, RebuildTurned);
        return true;
    }();
    (void)watching;
    // Comes before the name is looked up, so an unknown name leaves no screen shown at all.
    Hide();
    Registry& r = R();
    r.rebuild = false;
    auto it = r.factories.find(name);
    if (it == r.factories.end()) {
        engine::Log::Error("no screen is registered as \"" + std::string(name) + "\"");
        return false;
    }
    auto& rect = engine::ui::ScreenRect::Create("screen " + std::string(name));
    engine::Ref<engine::SceneObject> object(rect.sceneObject());
    auto& scaler = object->Add<engine::ui::ScreenScaler>();
    scaler.mode = engine::ui::ScreenScaler::Mode::FollowScreen;
    const glm::vec2 screen(engine::input::Input::ScreenSize());
    scaler.designSize = ReferenceFor(screen);
    // Matches neither 0 nor 1, so the first Fit below always sets the share and marks the canvas.
    // Fit needs both the scaler and the canvas on the object by then.
    scaler.heightShare = 0.5f;
    object->Add<engine::ui::Canvas>();
    auto& fit = object->Add<FitReference>();
    fit.builtPortrait = screen.x < screen.y;
    fit.Fit();
    if (r.seed) {
        std::uint32_t mixed = *r.seed;
        // Mixes the name into the seed, with overflow wrapping at 32 bits, so each screen has its
        // own repeatable sequence whatever was shown before it. It must happen before the factory
        // runs, which may already draw numbers.
        for (const char c : name) mixed = mixed * 16777619u ^ static_cast<unsigned char>(c);
        engine::Random::SetSource(std::make_shared<engine::SeededRandomSource>(mixed));
    }
    r.root = object;
    r.shown = std::string(name);
    r.context = std::make_unique<ScreenContext>(r.shown, rect, flow);
    // The factory may hold on to the context (button handlers); it lives until the screen goes.
    it->second(*r.context);
    return true;
}

void ScreenRegistry::Hide(std::string_view name) {
    Registry& r = R();
    // An empty name hides whatever is shown. A name other than the shown one does nothing, so a
    // late call for a screen already replaced leaves the new one alone.
    if (!name.empty() && name != r.shown) return;
    if (r.context)
        for (const auto& o : r.context->kept())
            if (o) engine::DestroyNow(*o);
    if (r.root) engine::DestroyNow(*r.root);
    r.root = {};
    r.shown.clear();
    // Freed last, since handlers on the objects destroyed above may still refer to it.
    r.context.reset();
}

void ScreenRegistry::SeedScreens(std::optional<std::uint32_t> seed) { R().seed = seed; }

// Refers to the registry's own string, which changes with the next Show or Hide; copy it to keep
// the name.
const std::string& ScreenRegistry::Shown() { return R().shown; }

engine::SceneObject* ScreenRegistry::ShownRoot() { return R().root.Get(); }

}  // namespace school
