/*
 * Drives the frame loop and the life of the World. Step advances the clocks, then runs the phases
 * in a fixed order, with zero or more fixed steps between input and the frame phase. Reset and
 * Shutdown both empty the World through ClearWorld, but only Shutdown runs quit and destroy
 * callbacks. Asked for during a frame, either one is recorded in endOfFrame and carried out by
 * Step once inFrame is false again. The poller and stepper functions are thin wrappers that
 * register with Systems at a set phase and order.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/AppFolders.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"

namespace engine {

using detail::ComponentAccess;
using detail::TheWorld;
using detail::World;

namespace detail {
World& MakeWorld() {
    // Published before SceneAccess::Reset, which takes no argument and works on the current world.
    theWorld = new World();
    SceneAccess::Reset();
    return *theWorld;
}

void RunDestructions() {
    auto& w = TheWorld();
    // Destroy callbacks may destroy more; those due now are handled in the same pass.
    for (size_t i = 0; i < w.destroyQueue.size(); ++i) {
        // Not due yet: the entry keeps its target and waits for a later pass.
        if (w.destroyQueue[i].due > w.time + detail::kTimeEpsilon) continue;
        // Taken out of the queue first, because callbacks run by DestroyNow may grow the queue and
        // move its entries. The emptied target also marks the entry for the erase below.
        Ref<Object> target = std::move(w.destroyQueue[i].target);
        if (Object* o = target.Get()) DestroyNow(*o);
    }
    std::erase_if(w.destroyQueue, [](const auto& d) { return !d.target; });
    // Each batch is moved to a local before it is freed, so a destructor that adds to the
    // graveyard does not touch the list being cleared; the loop then picks up what was added.
    while (!w.graveyard.empty()) {
        auto dead = std::move(w.graveyard);
        dead.clear();
    }
}
}  // namespace detail

namespace {
void FixedSteps() {
    auto& w = TheWorld();
    // A long frame (a hitch, a debugger stop) catches up at most maxDeltaTime of fixed
    // steps; the rest of the lost time is not simulated.
    w.fixedAccumulator += std::min<double>(w.deltaTime, w.maximumDeltaTime);
    // With a step of 0.02 and an empty accumulator, a frame of 0.05 runs two steps and carries
    // 0.01 over; the next such frame starts from 0.06 and runs three. The epsilon keeps a rounding
    // error from pushing a due step into the next frame.
    while (w.fixedAccumulator + detail::kTimeEpsilon >= w.fixedDeltaTime) {
        w.fixedAccumulator -= w.fixedDeltaTime;
        w.fixedTime += w.fixedDeltaTime;
        w.inFixedStep = true;
        detail::RunPhase(Phase::FixedStep);
        w.inFixedStep = false;
    }
}

// Leaves the World as at start, with default clocks and step sizes. Without callbacks, objects are
// simply freed: neither Quit nor DestroyNow is called.
void ClearWorld(bool withCallbacks) {
    auto& w = TheWorld();
    if (withCallbacks) {
        for (auto& c : ComponentAccess::Running())
            if (c && c->IsRunning()) ComponentAccess::Quit(*c);
        std::vector<SceneObject*> roots = detail::AllRootObjects();
        // Template roots are added by hand, as AllRootObjects covers only the scenes and the kept
        // objects.
        for (auto& r : detail::SceneAccess::Roots(*w.templates)) roots.push_back(r.get());
        for (SceneObject* r : roots) detail::SceneObjectAccess::DestroyNow(*r);
    }
    detail::RoutineScheduler::Clear();
    ComponentAccess::ClearLists();
    w.startQueue.clear();
    w.destroyQueue.clear();
    w.pendingLoads.clear();
    w.resourceTemplates.clear();
    w.building.clear();
    // The owners move to locals and `active` is nulled before anything is freed, so destructors
    // that look at the World find no half-destroyed scenes.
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
    // Cleared again so that nothing scheduled by the destructors above outlives them.
    detail::RoutineScheduler::Clear();
    w.sceneLoaded.RemoveAll();
    w.sceneUnloaded.RemoveAll();
    w.objectMoved.RemoveAll();
    w.time = w.unscaledTime = w.fixedTime = w.fixedAccumulator = 0;
    w.deltaTime = w.unscaledDeltaTime = 0;
    w.fixedDeltaTime = 0.02f;
    w.maximumDeltaTime = detail::kDefaultMaximumDeltaTime;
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
    // Written as a negated test so that NaN becomes 0 too, along with negative values.
    if (!(deltaSeconds >= 0)) deltaSeconds = 0;
    w.inFrame = true;
    ++w.frame;
    w.unscaledDeltaTime = deltaSeconds;
    // Only the scaled clock follows timeScale: 0.02 at a scale of 0.5 adds 0.01 to `time` but 0.02
    // to `unscaledTime`. At a scale of 0, no new time reaches the fixed steps either.
    w.deltaTime = deltaSeconds * w.timeScale;
    w.unscaledTime += deltaSeconds;
    w.time += w.deltaTime;

    detail::RunPhase(Phase::Poll);
    detail::RunPhase(Phase::Input);
    FixedSteps();
    detail::RunPhase(Phase::Frame);
    detail::RunPhase(Phase::Late);
    detail::RunPhase(Phase::Layout);
    detail::RunPhase(Phase::Send);
    detail::RunPhase(Phase::Render);
    detail::RunPhase(Phase::Destroy);
    w.inFrame = false;
    // The request is cleared as it is read, and inFrame is already false, so the call below runs
    // at once instead of being put off again.
    const auto end = std::exchange(w.endOfFrame, World::EndOfFrame::Nothing);
    if (end == World::EndOfFrame::Shutdown)
        Engine::Shutdown();
    else if (end == World::EndOfFrame::Reset)
        Engine::Reset();
}

namespace {
// The frame's walks hold the very lists a reset or a shutdown tears down, so asked for
// during a frame, they wait for its end. A shutdown outranks a reset asked for as well.
bool PutOffToEndOfFrame(World::EndOfFrame what, const char* name) {
    // Returns true when the caller must stop because the work was postponed, false when it may go
    // ahead now.
    auto& w = TheWorld();
    if (!w.inFrame) return false;
    Log::Info(std::string("Engine::") + name + " was asked for during a frame; it happens at the frame's end");
    if (w.endOfFrame != World::EndOfFrame::Shutdown) w.endOfFrame = what;
    return true;
}
}  // namespace

void Engine::Reset() {
    if (PutOffToEndOfFrame(World::EndOfFrame::Reset, "Reset")) return;
    ClearWorld(false);
    Settings::Reload();
    Platform::Restore();
    Random::SetSource(nullptr);
}

void Engine::Shutdown() {
    if (PutOffToEndOfFrame(World::EndOfFrame::Shutdown, "Shutdown")) return;
    ClearWorld(true);
    // Checked after ClearWorld, so settings changed by quit or destroy callbacks are saved as
    // well.
    if (Settings::HasUnsavedChanges()) (void)Settings::Save();  // a failure is logged
}

PollerId Engine::AddTransportPoller(std::function<void()> poll) {
    return Systems::Add(Phase::Poll, SystemOrder::kTransports, std::move(poll));
}
void Engine::RemoveTransportPoller(PollerId id) { Systems::Remove(id); }
PollerId Engine::AddInputPoller(std::function<void()> poll) {
    return Systems::Add(Phase::Input, SystemOrder::kDevices, std::move(poll));
}
void Engine::RemoveInputPoller(PollerId id) { Systems::Remove(id); }
PollerId Engine::AddPhysicsStepper(std::function<void(float)> step) {
    return Systems::Add(Phase::FixedStep, SystemOrder::kPhysics, [step = std::move(step)] {
        // The step size is read on each call, so a changed fixedDeltaTime reaches the stepper
        // without registering it again. An empty function is skipped.
        if (step) step(TheWorld().fixedDeltaTime);
    });
}
void Engine::RemovePhysicsStepper(PollerId id) { Systems::Remove(id); }

void Engine::SetApplicationFocus(bool focused) {
    auto& w = TheWorld();
    // Stored before the callbacks run, so HasApplicationFocus already gives the new value inside
    // them.
    w.focused = focused;
    for (auto& r : ComponentAccess::Running())
        if (r && r->IsRunning()) ComponentAccess::Focus(*r, focused);
}

bool Engine::HasApplicationFocus() { return TheWorld().focused; }

bool Engine::InFrame() { return TheWorld().inFrame; }

}  // namespace engine
