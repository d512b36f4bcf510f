#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

using detail::ComponentAccess;
using detail::TheWorld;

Component::Component(const Component& other) : Object(other), cloner_(other.cloner_), enabled_(other.enabled_) {}

Component::~Component() {
    // Normally the component has left every list before its memory goes; this covers a
    // world torn down by Engine::Reset.
    detail::RoutineScheduler::StopOwnedBy(*this, true, true);
    auto& w = TheWorld();
    if (dispatchSlot_ >= 0 && static_cast<size_t>(dispatchSlot_) < w.live.size() && w.live[dispatchSlot_] == this) {
        w.live[dispatchSlot_] = nullptr;
        w.liveHoles = true;
    }
    if (startQueued_) std::replace(w.startQueue.begin(), w.startQueue.end(), static_cast<Component*>(this), static_cast<Component*>(nullptr));
}

Transform& Component::transform() const { return sceneObject_->transform(); }

const std::string& Component::tag() const { return sceneObject_->tag(); }

bool Component::HasTag(std::string_view tag) const { return sceneObject_->HasTag(tag); }

std::unique_ptr<Component> Component::Clone() const { return cloner_ ? cloner_(*this) : nullptr; }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (IsAttached()) ComponentAccess::Sync(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!routine) return {};
    if (IsDestroyed() || dying_ || !IsAttached() || !sceneObject().IsActive()) {
        Log::Warning("A routine cannot start on '" + (IsAttached() ? sceneObject().name() : std::string("?")) +
                         "': the object is inactive or being destroyed",
                     this);
        return {};
    }
    return StartTask(std::move(routine), false);
}

void Component::StopRoutine(RoutineHandle handle) {
    // Only this component's own routines; a handle from elsewhere is left alone.
    for (uint32_t t : tasks_)
        if (RoutineAccess::Matches(handle, t)) {
            engine::StopRoutine(handle);
            return;
        }
}

void Component::StopAllRoutines() { detail::RoutineScheduler::StopOwnedBy(*this, true, false); }

namespace {
Routine InvokeOnce(std::function<void()> call, float delay) {
    co_await Seconds(delay);
    if (call) call();
}
Routine InvokeLoop(std::function<void()> call, float delay, float interval) {
    co_await Seconds(delay);
    for (;;) {
        if (call) call();
        co_await Seconds(interval);
    }
}
}  // namespace

void Component::CallLater(std::function<void()> call, float delay) {
    if (IsDestroyed() || dying_ || !IsAttached() || !sceneObject().IsActive()) return;
    StartTask(InvokeOnce(std::move(call), delay), true);
}

void Component::CallEvery(std::function<void()> call, float delay, float interval) {
    if (IsDestroyed() || dying_ || !IsAttached() || !sceneObject().IsActive()) return;
    StartTask(InvokeLoop(std::move(call), delay, interval), true);
}

void Component::CancelCalls() { detail::RoutineScheduler::StopOwnedBy(*this, false, true); }

bool Component::HasPendingCalls() const {
    for (uint32_t t : tasks_)
        if (RoutineAccess::IsTimedCall(t)) return true;
    return false;
}

RoutineHandle Component::StartTask(Routine routine, bool timedCall) {
    return RoutineAccess::Start(std::move(routine), this, timedCall);
}

// ---- lifecycle ---------------------------------------------------------------------

void ComponentAccess::AddLive(Component& b) {
    if (b.dispatchSlot_ >= 0) return;
    auto& w = TheWorld();
    b.dispatchSlot_ = static_cast<int32_t>(w.live.size());
    w.live.push_back(&b);
}

void ComponentAccess::RemoveLive(Component& b) {
    if (b.dispatchSlot_ < 0) return;
    auto& w = TheWorld();
    w.live[b.dispatchSlot_] = nullptr;
    w.liveHoles = true;
    b.dispatchSlot_ = -1;
}

void ComponentAccess::CompactLive() {
    auto& w = TheWorld();
    if (!w.liveHoles) return;
    size_t out = 0;
    for (Component* b : w.live) {
        if (!b) continue;
        b->dispatchSlot_ = static_cast<int32_t>(out);
        w.live[out++] = b;
    }
    w.live.resize(out);
    w.liveHoles = false;
}

void ComponentAccess::Sync(Component& b) {
    SceneObject& go = b.sceneObject();
    const bool objectActive = go.IsActive();
    if (objectActive && !b.awakened_ && !b.dying_ && !b.IsDestroyed()) {
        b.awakened_ = true;
        b.OnCreated();
    }
    const bool want = go.IsActive() && b.enabled_ && !b.dying_ && !b.IsDestroyed();
    if (want && !b.live_) {
        b.live_ = true;
        if (b.started_) {
            AddLive(b);
        } else if (!b.startQueued_) {
            b.startQueued_ = true;
            TheWorld().startQueue.push_back(&b);
        }
        b.OnEnabled();
    } else if (!want && b.live_) {
        b.live_ = false;
        RemoveLive(b);
        b.OnDisabled();
        detail::RoutineScheduler::StopOwnedBy(b, false, true);
    }
    if (!go.IsActive()) detail::RoutineScheduler::StopOwnedBy(b, true, true);
}

void ComponentAccess::RunStartQueue() {
    auto& w = TheWorld();
    // Starts queued while this runs (objects made in OnFirstFrame) run in the same pass.
    for (size_t i = 0; i < w.startQueue.size(); ++i) {
        Component* b = w.startQueue[i];
        if (!b) continue;
        w.startQueue[i] = nullptr;
        b->startQueued_ = false;
        if (!b->live_ || b->started_) continue;
        b->started_ = true;
        b->OnFirstFrame();
        if (b->live_) AddLive(*b);
    }
    w.startQueue.clear();
}

}  // namespace engine
