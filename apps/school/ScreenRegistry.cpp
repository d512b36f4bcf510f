#include "apps/school/ScreenRegistry.h"

#include <algorithm>
#include <map>

#include "apps/school/Session.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenScaler.h"

namespace school {

namespace {
struct Registry {
    std::map<std::string, ScreenFactory, std::less<>> factories;
    std::string shown;
    engine::Ref<engine::SceneObject> root;
    std::unique_ptr<ScreenContext> context;
};
Registry& R() {
    static Registry* r = new Registry();
    return *r;
}
// Keeps the whole 1280 × 720 reference area on the screen, whatever its shape: narrower
// screens (4:3 tablets, phones upright) fit the width, wider ones the height.
class FitReference : public engine::Component {
public:
    void Fit() {
        auto* scaler = Find<engine::ui::ScreenScaler>();
        auto* canvas = Find<engine::ui::Canvas>();
        if (!scaler || !canvas) return;
        const glm::vec2 screen(engine::input::Input::ScreenSize());
        const float match = screen.x / std::max(screen.y, 1.0f) < 1280.0f / 720.0f ? 0.0f : 1.0f;
        if (scaler->heightShare == match) return;
        scaler->heightShare = match;
        canvas->MarkChanged();
    }

protected:
    void OnLateFrame() override { Fit(); }
};

}  // namespace

ScreenContext::ScreenContext(std::string name, engine::ui::ScreenRect& root, engine::fsm::StateMachine* flow)
    : name_(std::move(name)), rootObject_(&root.sceneObject()), root_(&root) {
    if (flow) flow_ = engine::Ref<engine::fsm::StateMachine>(*flow);
}

void ScreenContext::Go(std::string_view event) const {
    if (flow_) flow_->SendEvent(event);
    else engine::Log::Info("screen " + name_ + ": " + std::string(event) + " (no flow to take it)");
}

engine::fsm::Variables* ScreenContext::variables() const { return flow_ ? &flow_->Variables() : nullptr; }

Session& ScreenContext::session() const { return Session::Current(); }

void ScreenContext::Keep(engine::SceneObject& object) { kept_.emplace_back(object); }

void ScreenRegistry::Register(std::string name, ScreenFactory factory) { R().factories[std::move(name)] = std::move(factory); }

bool ScreenRegistry::Has(std::string_view name) { return R().factories.find(name) != R().factories.end(); }

std::vector<std::string> ScreenRegistry::Names() {
    std::vector<std::string> out;
    for (const auto& [name, f] : R().factories) out.push_back(name);
    return out;
}

bool ScreenRegistry::Show(std::string_view name, engine::fsm::StateMachine* flow) {
    Hide();
    Registry& r = R();
    auto it = r.factories.find(name);
    if (it == r.factories.end()) {
        engine::Log::Error("no screen is registered as \"" + std::string(name) + "\"");
        return false;
    }
    auto& rect = engine::ui::ScreenRect::Create("screen " + std::string(name));
    engine::Ref<engine::SceneObject> object(rect.sceneObject());
    auto& scaler = object->Add<engine::ui::ScreenScaler>();
    // Laid out for a 1280 × 720 landscape tablet; other windows scale it between width and height.
    scaler.mode = engine::ui::ScreenScaler::Mode::FollowScreen;
    scaler.designSize = {1280.0f, 720.0f};
    scaler.heightShare = 0.5f;
    object->Add<engine::ui::Canvas>();
    object->Add<FitReference>().Fit();
    r.root = object;
    r.shown = std::string(name);
    r.context = std::make_unique<ScreenContext>(r.shown, rect, flow);
    // The factory may hold on to the context (button handlers); it lives until the screen goes.
    it->second(*r.context);
    return true;
}

void ScreenRegistry::Hide(std::string_view name) {
    Registry& r = R();
    if (!name.empty() && name != r.shown) return;
    if (r.context)
        for (const auto& o : r.context->kept())
            if (o) engine::DestroyNow(*o);
    if (r.root) engine::DestroyNow(*r.root);
    r.root = {};
    r.shown.clear();
    r.context.reset();
}

const std::string& ScreenRegistry::Shown() { return R().shown; }

engine::SceneObject* ScreenRegistry::ShownRoot() { return R().root.Get(); }

}  // namespace school
