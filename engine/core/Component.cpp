/*
 * Runs the lifecycle of components and the lists that drive their per-frame callbacks. Sync
 * compares whether a component should be running with whether it is, and starts or stops it. A
 * component that has not started yet waits in the world's start queue if it has such callbacks;
 * RunStartQueue gives it OnFirstFrame and then adds it to the lists it needs, which the Run
 * functions walk in execution order. Lists may change while they are walked, so removals leave
 * null holes and additions wait in pending until Settle tidies up.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/Contain.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

using detail::ComponentAccess;
using detail::TheWorld;

// Copies only the type's data and the enabled flag. The object, tasks, list slots and lifecycle
// flags keep their defaults, so the copy is unattached and goes through OnCreated and OnFirstFrame
// itself.
Component::Component(const Component& other)
    : Object(other), type_(other.type_), order_(other.order_), callbacks_(other.callbacks_), enabled_(other.enabled_) {}

Component::~Component() {
    // Normally the component has left every list before its memory goes; this covers a
    // world torn down by Engine::Reset.
    detail::RoutineScheduler::StopOwnedBy(*this, true, true);
    auto& w = TheWorld();
    ComponentAccess::RemoveLive(*this);
    // The entry is nulled, not erased, because RunStartQueue may be walking the queue by index.
    if (startQueued_) std::replace(w.startQueue.begin(), w.startQueue.end(), static_cast<Component*>(this), static_cast<Component*>(nullptr));
}

// Needs an attached component: sceneObject_ is null before that, and neither this nor the two tag
// methods below check it.
Transform& Component::transform() const { return sceneObject_->transform(); }

const std::string& Component::tag() const { return sceneObject_->tag(); }

bool Component::HasTag(std::string_view tag) const { return sceneObject_->HasTag(tag); }

std::unique_ptr<Component> Component::Clone() const { return type_ ? type_->CopyOf(*this) : nullptr; }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before attachment only the flag is stored; a later Sync acts on it.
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

// The two flags choose what is stopped: routines first, timed calls second. CancelCalls passes
// them the other way round.
void Component::StopAllRoutines() { detail::RoutineScheduler::StopOwnedBy(*this, true, false); }

namespace {
Routine InvokeOnce(std::function<void()> call, float delay) {
    co_await Seconds(delay);
    if (call) call();
}
// Never ends by itself, only by being stopped. With delay 2 and interval 3 the call runs at about
// 2, 5 and 8 seconds.
Routine InvokeLoop(std::function<void()> call, float delay, float interval) {
    co_await Seconds(delay);
    for (;;) {
        if (call) call();
        co_await Seconds(interval);
    }
}
}  // namespace

void Component::CallLater(std::function<void()> call, float delay) {
    // Same conditions as StartRoutine, but the call is dropped without a warning.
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

namespace {
using detail::CallbackList;
// Indexed like the world's callback lists and each component's slots_, so the order of entries
// must match the list constants.
constexpr uint8_t kListBit[detail::kCallbackLists] = {detail::kCallsPhysicsStep, detail::kCallsFrame,
                                                      detail::kCallsLateFrame};

// Keeps buckets sorted by order: with buckets -5, 0 and 10, asking for 3 inserts one before 10. An
// insertion can move the other buckets, so it must not happen while a pass walks them.
CallbackList::Bucket& BucketFor(CallbackList& list, int32_t order) {
    auto it = std::lower_bound(list.buckets.begin(), list.buckets.end(), order,
                               [](const CallbackList::Bucket& b, int32_t o) { return b.order < o; });
    if (it == list.buckets.end() || it->order != order) it = list.buckets.insert(it, {order, {}});
    return *it;
}

void Insert(CallbackList& list, int index, Component& c, int32_t order, int32_t* slots) {
    if (list.walking) {
        slots[index] = -2;  // waiting for the end of the pass
        list.pending.push_back(&c);
        return;
    }
    auto& bucket = BucketFor(list, order);
    slots[index] = static_cast<int32_t>(bucket.items.size());
    bucket.items.push_back(&c);
}

// Nulls the entry instead of removing it, so the other components' slots and a running pass keep
// valid indices. The slot is used only if it still points at this component.
void Erase(CallbackList& list, Component& c, int32_t order, int32_t& slot) {
    if (slot == -2) {
        std::replace(list.pending.begin(), list.pending.end(), &c, static_cast<Component*>(nullptr));
    } else if (slot >= 0) {
        auto it = std::lower_bound(list.buckets.begin(), list.buckets.end(), order,
                                   [](const CallbackList::Bucket& b, int32_t o) { return b.order < o; });
        if (it != list.buckets.end() && it->order == order && static_cast<size_t>(slot) < it->items.size() &&
            it->items[slot] == &c) {
            it->items[slot] = nullptr;
            list.holes = true;
        }
    }
    slot = -1;
}
}  // namespace

// The test for -1 makes a repeated call harmless: a component already listed (0 or more) or
// pending (-2) is not added twice.
void ComponentAccess::AddLive(Component& b) {
    auto& w = TheWorld();
    for (int i = 0; i < detail::kCallbackLists; ++i)
        if ((b.callbacks_ & kListBit[i]) && b.slots_[i] == -1) Insert(w.callbacks[i], i, b, b.order_, b.slots_);
}

void ComponentAccess::RemoveLive(Component& b) {
    auto& w = TheWorld();
    for (int i = 0; i < detail::kCallbackLists; ++i)
        if (b.slots_[i] != -1) Erase(w.callbacks[i], b, b.order_, b.slots_[i]);
}

namespace {
// Closes holes and takes in the components that started during the pass.
void Settle(CallbackList& list, int index) {
    // Compacts each bucket in place and keeps its order: A, null, B becomes A, B, and B's slot
    // changes from 2 to 1.
    if (list.holes) {
        for (auto& bucket : list.buckets) {
            size_t out = 0;
            for (Component* c : bucket.items) {
                if (!c) continue;
                detail::ComponentAccess::Slot(*c, index) = static_cast<int32_t>(out);
                bucket.items[out++] = c;
            }
            bucket.items.resize(out);
        }
        std::erase_if(list.buckets, [](const CallbackList::Bucket& b) { return b.items.empty(); });
        list.holes = false;
    }
    if (list.pending.empty()) return;
    auto pending = std::move(list.pending);
    list.pending.clear();
    for (Component* c : pending)
        if (c) {
            auto& bucket = BucketFor(list, detail::ComponentAccess::Order(*c));
            detail::ComponentAccess::Slot(*c, index) = static_cast<int32_t>(bucket.items.size());
            bucket.items.push_back(c);
        }
}

constexpr std::string_view kListCallback[detail::kCallbackLists] = {"OnPhysicsStep", "OnFrame", "OnLateFrame"};

template <int Index, void (*Call)(Component&)>
void RunList() {
    CallbackList& list = TheWorld().callbacks[Index];
    list.walking = true;
    for (auto& bucket : list.buckets) {
        // The count and pointer are taken once; this holds because Insert sends newcomers to
        // pending while walking is set.
        const size_t n = bucket.items.size();
        Component** items = bucket.items.data();  // the pass never grows a bucket
        for (size_t i = 0; i < n; ++i) {
            // Components live apart on the heap: fetching a few ahead hides the misses.
            if (i + 8 < n && items[i + 8]) __builtin_prefetch(items[i + 8]);
            Component* c = items[i];
            // A component removed earlier in this pass left a null here and gets no call.
            if (!c) continue;
            detail::Contained(kListCallback[Index], c, [c] { Call(*c); });
            // A type that turned out not to override the callback leaves the list.
            if (!(ComponentAccess::Callbacks(*c) & kListBit[Index]) && items[i] == c)
                Erase(list, *c, ComponentAccess::Order(*c), ComponentAccess::Slot(*c, Index));
        }
    }
    list.walking = false;
    Settle(list, Index);
}
}  // namespace

void ComponentAccess::RunPhysicsSteps() { RunList<detail::kPhysicsStepList, &ComponentAccess::OnPhysicsStep>(); }
void ComponentAccess::RunFrames() { RunList<detail::kFrameList, &ComponentAccess::OnFrame>(); }
void ComponentAccess::RunLateFrames() { RunList<detail::kLateFrameList, &ComponentAccess::OnLateFrame>(); }

// Slots are reset before the lists go, so a later RemoveLive finds -1 and does not search lists
// that no longer hold the component.
void ComponentAccess::ClearLists() {
    auto& w = TheWorld();
    for (auto& list : w.callbacks) {
        for (auto& bucket : list.buckets)
            for (Component* c : bucket.items)
                if (c) std::fill(std::begin(c->slots_), std::end(c->slots_), -1);
        for (Component* c : list.pending)
            if (c) std::fill(std::begin(c->slots_), std::end(c->slots_), -1);
        list = CallbackList{};
    }
}

namespace {
void CollectRunning(SceneObject& o, std::vector<Ref<Component>>& out) {
    // An inactive object ends the descent, so its children are not visited.
    if (!o.IsActive()) return;
    for (Component* c : o.Components())
        if (c->IsRunning()) out.emplace_back(*c);
    for (const auto& child : o.Children()) CollectRunning(*child, out);
}
}  // namespace

std::vector<Ref<Component>> ComponentAccess::Running() {
    std::vector<Ref<Component>> out;
    for (SceneObject* root : detail::AllRootObjects()) CollectRunning(*root, out);
    return out;
}

void ComponentAccess::Sync(Component& b) {
    SceneObject& go = b.sceneObject();
    const bool objectActive = go.IsActive();
    if (objectActive && !b.awakened_ && !b.dying_ && !b.IsDestroyed()) {
        // Set before the call, so a Sync triggered from inside OnCreated does not run it again.
        b.awakened_ = true;
        b.OnCreated();
    }
    // Activity is read afresh, because OnCreated may have switched the object or the component
    // off.
    const bool want = go.IsActive() && b.enabled_ && !b.dying_ && !b.IsDestroyed();
    if (want && !b.live_) {
        // The flag and the lists are updated before OnEnabled, so a hook that disables the
        // component meets a consistent state and takes the stopping branch.
        b.live_ = true;
        // A component that has had its first frame returns to the lists at once; otherwise it
        // waits in the queue, so OnFirstFrame comes before any per-frame call.
        if (b.started_) {
            AddLive(b);
        } else if (!(b.callbacks_ & detail::kCallsAll)) {
            b.started_ = true;  // nothing to call per frame: no first frame to wait for
        } else if (!b.startQueued_) {
            b.startQueued_ = true;
            TheWorld().startQueue.push_back(&b);
        }
        b.OnEnabled();
    } else if (!want && b.live_) {
        b.live_ = false;
        RemoveLive(b);
        b.OnDisabled();
        // Runs after OnDisabled, so timed calls made inside that hook are cancelled as well.
        // Routines are left alone here.
        detail::RoutineScheduler::StopOwnedBy(b, false, true);
    }
    // An inactive object ends routines too, whereas disabling only the component keeps them.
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
        // A component disabled before its turn stays unstarted; as startQueued_ is already
        // cleared, enabling it later queues it again.
        if (!b->live_ || b->started_) continue;
        b->started_ = true;
        if (b->callbacks_ & detail::kCallsFirstFrame) detail::Contained("OnFirstFrame", b, [b] { b->OnFirstFrame(); });
        // OnFirstFrame may have disabled the component, so live_ is checked again before it joins
        // the lists.
        if (b->live_) AddLive(*b);
    }
    w.startQueue.clear();
}

}  // namespace engine
