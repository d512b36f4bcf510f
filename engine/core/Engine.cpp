#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/AppFolders.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"

namespace engine {

using detail::ComponentAccess;
using detail::TheWorld;

namespace detail {
World& MakeWorld() {
    theWorld = new World();
    SceneAccess::Reset();
    return *theWorld;
}

Hooks& TheHooks() {
    static Hooks* hooks = new Hooks();
    return *hooks;
}
}  // namespace detail

namespace {
template <class L, class... A>
void RunHooks(L& list, A... args) {
    // A hook may add or remove hooks; ids make removal during the walk safe.
    for (size_t i = 0; i < list.entries.size(); ++i) {
        auto fn = list.entries[i].fn;
        if (fn) fn(args...);
    }
}

template <class L, class F>
PollerId AddHook(L& list, F fn) {
    const PollerId id = ++detail::TheHooks().lastId;
    list.entries.push_back({id, std::move(fn)});
    return id;
}

template <class L>
void RemoveHook(L& list, PollerId id) {
    std::erase_if(list.entries, [id](const auto& e) { return e.id == id; });
}

void FixedSteps() {
    auto& w = TheWorld();
    w.fixedAccumulator += w.deltaTime;
    while (w.fixedAccumulator + detail::kTimeEpsilon >= w.fixedDeltaTime) {
        w.fixedAccumulator -= w.fixedDeltaTime;
        w.fixedTime += w.fixedDeltaTime;
        w.inFixedStep = true;
        const size_t n = w.live.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* b = w.live[i]) ComponentAccess::OnPhysicsStep(*b);
        RunHooks(detail::TheHooks().physics, w.fixedDeltaTime);
        w.inFixedStep = false;
        ComponentAccess::CompactLive();
    }
}

void Updates() {
    auto& w = TheWorld();
    ComponentAccess::RunStartQueue();
    const size_t n = w.live.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* b = w.live[i]) ComponentAccess::OnFrame(*b);
    ComponentAccess::CompactLive();
}

void LateUpdates() {
    auto& w = TheWorld();
    const size_t n = w.live.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* b = w.live[i]) ComponentAccess::OnLateFrame(*b);
    ComponentAccess::CompactLive();
}

void Destructions() {
    auto& w = TheWorld();
    // Destroy callbacks may destroy more; those due now are handled in the same pass.
    for (size_t i = 0; i < w.destroyQueue.size(); ++i) {
        if (w.destroyQueue[i].due > w.time + detail::kTimeEpsilon) continue;
        Ref<Object> target = std::move(w.destroyQueue[i].target);
        if (Object* o = target.Get()) DestroyNow(*o);
    }
    std::erase_if(w.destroyQueue, [](const auto& d) { return !d.target; });
    while (!w.graveyard.empty()) {
        auto dead = std::move(w.graveyard);
        dead.clear();
    }
}

void ClearWorld(bool withCallbacks) {
    auto& w = TheWorld();
    if (withCallbacks) {
        for (Component* b : std::vector<Component*>(w.live))
            if (b) ComponentAccess::Quit(*b);
        std::vector<SceneObject*> roots = detail::AllRootObjects();
        for (auto& r : detail::SceneAccess::Roots(*w.templates)) roots.push_back(r.get());
        for (SceneObject* r : roots) detail::SceneObjectAccess::DestroyNow(*r);
    }
    detail::RoutineScheduler::Clear();
    w.live.clear();
    w.startQueue.clear();
    w.destroyQueue.clear();
    w.pendingLoads.clear();
    w.resourceTemplates.clear();
    w.lastCopy.clear();
    w.building.clear();
    auto scenes = std::move(w.scenes);
    auto kept = std::move(w.kept);
    auto templates = std::move(w.templates);
    w.active = nullptr;
    scenes.clear();
    kept.reset();
    templates.reset();
    while (!w.graveyard.empty()) {
        auto dead = std::move(w.graveyard);
        dead.clear();
    }
    detail::RoutineScheduler::Clear();
    w.sceneLoaded.RemoveAll();
    w.sceneUnloaded.RemoveAll();
    w.time = w.unscaledTime = w.fixedTime = w.fixedAccumulator = 0;
    w.deltaTime = w.unscaledDeltaTime = 0;
    w.fixedDeltaTime = 0.02f;
    w.timeScale = 1;
    w.frame = 0;
    w.inFrame = w.inFixedStep = false;
    w.focused = true;
    detail::SceneAccess::Reset();
}
}  // namespace

void Engine::Step(float deltaSeconds) {
    auto& w = TheWorld();
    if (w.inFrame) {
        Log::Error("Engine::Step was called from inside a frame; the call is ignored");
        return;
    }
    if (!(deltaSeconds >= 0)) deltaSeconds = 0;
    w.inFrame = true;
    ++w.frame;
    w.unscaledDeltaTime = deltaSeconds;
    w.deltaTime = deltaSeconds * w.timeScale;
    w.unscaledTime += deltaSeconds;
    w.time += w.deltaTime;

    RunHooks(detail::TheHooks().transport);   // 1
    RunHooks(detail::TheHooks().input);       // 2
    FixedSteps();                             // 3
    Updates();                                // 4
    detail::SceneAccess::ProcessPendingLoads();  // 5
    detail::RoutineScheduler::RunDue();
    LateUpdates();                            // 6
    Destructions();                           // 7
    w.inFrame = false;
}

void Engine::Reset() {
    ClearWorld(false);
    Settings::Reload();
    Platform::Restore();
    Random::SetSource(nullptr);
}

void Engine::Shutdown() {
    ClearWorld(true);
    if (Settings::HasUnsavedChanges()) Settings::Save();
}

PollerId Engine::AddTransportPoller(std::function<void()> poll) { return AddHook(detail::TheHooks().transport, std::move(poll)); }
void Engine::RemoveTransportPoller(PollerId id) { RemoveHook(detail::TheHooks().transport, id); }
PollerId Engine::AddInputPoller(std::function<void()> poll) { return AddHook(detail::TheHooks().input, std::move(poll)); }
void Engine::RemoveInputPoller(PollerId id) { RemoveHook(detail::TheHooks().input, id); }
PollerId Engine::AddPhysicsStepper(std::function<void(float)> step) { return AddHook(detail::TheHooks().physics, std::move(step)); }
void Engine::RemovePhysicsStepper(PollerId id) { RemoveHook(detail::TheHooks().physics, id); }

void Engine::SetApplicationFocus(bool focused) {
    auto& w = TheWorld();
    w.focused = focused;
    std::vector<Component*> targets;
    for (Component* b : w.live)
        if (b) targets.push_back(b);
    for (Component* b : w.startQueue)
        if (b && b->IsRunning()) targets.push_back(b);
    std::vector<Ref<Component>> refs(targets.begin(), targets.end());
    for (auto& r : refs)
        if (r && r->IsRunning()) ComponentAccess::Focus(*r, focused);
}

bool Engine::HasApplicationFocus() { return TheWorld().focused; }

bool Engine::InFrame() { return TheWorld().inFrame; }

}  // namespace engine
