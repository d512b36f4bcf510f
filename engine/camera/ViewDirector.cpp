#include "engine/camera/ViewDirector.h"

#include <algorithm>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/FrameClock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Systems.h"

namespace engine::camera {

namespace {

bool Outranks(const Viewpoint& a, const Viewpoint& b) {
    if (a.rank != b.rank) return a.rank > b.rank;
    return a.LiveOrder() > b.LiveOrder();
}

bool NameMatches(const std::string& wanted, const Viewpoint* view) {
    return wanted.empty() || (view && view->sceneObject().name() == wanted);
}

// Held by handle, as the live views are (see Viewpoint.cpp).
std::vector<Ref<ViewDirector>>& Running() {
    static std::vector<Ref<ViewDirector>> running;
    return running;
}

}  // namespace

void ViewDirector::OnEnabled() { Running().push_back(this); }

void ViewDirector::OnDisabled() {
    std::erase_if(Running(), [this](const Ref<ViewDirector>& d) { return !d || d.Get() == this; });
}

Viewpoint* ViewDirector::NextViewpoint() {
    Viewpoint* best = nullptr;
    for (Viewpoint* v : Viewpoint::AllLive())
        if (!best || Outranks(*v, *best)) best = v;
    return best;
}

void ViewDirector::OnCreated() {
    static const SystemId directing = Systems::Add(Phase::Late, kOrder, [] { RunAll(FrameClock::FrameSeconds()); });
    (void)directing;
}

void ViewDirector::RunAll(float dt) {
    // Every live view is kept current, not only the shown one, so a view switched to next is
    // already where it belongs and a transition's far end does not jump.
    // Copies as handles: a body or a camera write may switch objects on or off (changing the
    // lists) or even destroy one.
    const std::vector<Viewpoint*> live = Viewpoint::AllLive();
    const std::vector<Ref<Viewpoint>> views(live.begin(), live.end());
    for (const Ref<Viewpoint>& v : views)
        if (v && v->IsRunning()) v->Refresh(dt);
    std::erase_if(Running(), [](const Ref<ViewDirector>& d) { return !d; });
    const std::vector<Ref<ViewDirector>> directors = Running();
    for (const Ref<ViewDirector>& d : directors)
        if (d && d->IsRunning()) d->Advance(dt);
}

TransitionSettings ViewDirector::SettingsFor(const Viewpoint* from, const Viewpoint* to) const {
    for (const TransitionRule& rule : rules)
        if (NameMatches(rule.from, from) && NameMatches(rule.to, to)) return rule.settings;
    return transition;
}

float ViewDirector::TransitionWeight() const {
    if (!travelling_) return 1;
    const float t = seconds_ > 0 && elapsed_ < seconds_ * (1 - 1e-5f) ? std::clamp(elapsed_ / seconds_, 0.0f, 1.0f) : 1.0f;
    return style_ == TransitionStyle::Eased ? t * t * (3 - 2 * t) : t;
}

void ViewDirector::Advance(float dt) {
    Viewpoint* best = NextViewpoint();
    if (best != live_.Get()) {
        const TransitionSettings settings = SettingsFor(live_.Get(), best);
        travelling_ = best && showing_ && settings.style != TransitionStyle::Cut && settings.seconds > 0;
        if (travelling_) {
            from_ = shown_;
            style_ = settings.style;
            seconds_ = settings.seconds;
            elapsed_ = 0;
        }
        live_ = best;
    }
    if (!live_) {
        // Nothing live: the camera holds the last view.
        travelling_ = false;
        return;
    }
    if (travelling_) {
        elapsed_ += std::max(dt, 0.0f);
        const float weight = TransitionWeight();
        // Frames of 0.02 s add up to a hair under a whole second: within a hundred-thousandth
        // of its length the transition counts as done.
        if (elapsed_ >= seconds_ * (1 - 1e-5f)) travelling_ = false;
        shown_ = ViewPose::Mix(from_, live_->Pose(), weight);
    } else {
        shown_ = live_->Pose();
    }
    showing_ = true;
    Show();
}

void ViewDirector::Show() {
    transform().SetPositionAndRotation(shown_.position, shown_.rotation);
    if (Camera* camera = Find<Camera>()) {
        camera->verticalAngle = shown_.lens.verticalAngle;
        camera->nearDistance = shown_.lens.nearDistance;
        camera->farDistance = shown_.lens.farDistance;
    }
}

}  // namespace engine::camera
