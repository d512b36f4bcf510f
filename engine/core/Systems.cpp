/*
 * Runs the work registered for each phase of a frame and lets that work add or remove entries
 * meanwhile. One process-wide registry holds a sorted list per phase, and its first use puts in
 * the engine's own systems. While a phase is being walked its list keeps its shape: new entries
 * wait in `pending` and removed ones only lose their id. The end of the outermost walk erases
 * those holes and then places what was waiting.
 */
#include "engine/core/Systems.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/Contain.h"
#include "engine/core/World.h"

namespace engine {

namespace {
struct Entry {
    // Ids start at 1; 0 marks an entry that was removed during a walk.
    SystemId id;
    int order;
    std::function<void()> run;
};

// Entries are held by pointer so that a system running right now is never moved, even
// when others are added or removed meanwhile.
struct PhaseList {
    std::vector<std::unique_ptr<Entry>> entries;  // by order, then by age
    std::vector<std::unique_ptr<Entry>> pending;  // added while the phase runs
    // A depth and not a flag: a system may run its own phase again, and only the outermost walk
    // may tidy the list.
    int walking = 0;
    bool holes = false;
};

struct Registry {
    PhaseList phases[kPhaseCount];
    SystemId lastId = 0;
};

void Place(PhaseList& list, std::unique_ptr<Entry> entry) {
    // upper_bound lands behind entries of equal order: with orders 0, 100, 100 in the list, a new
    // 0 goes second and a new 100 last.
    auto at = std::upper_bound(list.entries.begin(), list.entries.end(), entry->order,
                               [](int order, const std::unique_ptr<Entry>& e) { return order < e->order; });
    list.entries.insert(at, std::move(entry));
}

SystemId AddTo(Registry& r, Phase phase, int order, std::function<void()> run) {
    auto entry = std::make_unique<Entry>(Entry{++r.lastId, order, std::move(run)});
    const SystemId id = entry->id;
    PhaseList& list = r.phases[static_cast<int>(phase)];
    // Only the phase being walked makes an entry wait; in another phase it is placed at once and
    // can run later in the same frame.
    if (list.walking > 0)
        list.pending.push_back(std::move(entry));
    else
        Place(list, std::move(entry));
    return id;
}

Registry& TheRegistry() {
    static Registry* registry = [] {
        auto* r = new Registry();  // never destroyed, like the world
        using detail::ComponentAccess;
        // AddTo is given the new registry directly, because Systems::Add would enter TheRegistry()
        // again while its static is still being initialised.
        AddTo(*r, Phase::FixedStep, SystemOrder::kComponentCallbacks, [] { ComponentAccess::RunPhysicsSteps(); });
        AddTo(*r, Phase::Frame, SystemOrder::kComponentCallbacks, [] {
            ComponentAccess::RunStartQueue();
            ComponentAccess::RunFrames();
        });
        AddTo(*r, Phase::Frame, SystemOrder::kRoutines, [] {
            detail::SceneAccess::ProcessPendingLoads();
            detail::RoutineScheduler::RunDue();
        });
        AddTo(*r, Phase::Late, SystemOrder::kComponentCallbacks, [] { ComponentAccess::RunLateFrames(); });
        AddTo(*r, Phase::Render, SystemOrder::kFrameDrawnWaits, [] { detail::RoutineScheduler::RunFrameDrawn(); });
        AddTo(*r, Phase::Destroy, SystemOrder::kDestruction, [] { detail::RunDestructions(); });
        return r;
    }();
    return *registry;
}
}  // namespace

SystemId Systems::Add(Phase phase, int order, std::function<void()> run) {
    return AddTo(TheRegistry(), phase, order, std::move(run));
}

void Systems::Remove(SystemId id) {
    if (id == 0) return;
    for (PhaseList& list : TheRegistry().phases) {
        for (auto& e : list.entries)
            if (e->id == id) {
                // The walk skips id 0. The entry is not freed yet, since its function may be the
                // one running now.
                e->id = 0;
                if (list.walking > 0) {
                    list.holes = true;
                } else {
                    std::erase_if(list.entries, [](const auto& x) { return x->id == 0; });
                }
                return;
            }
        // A pending entry has not been run or walked, so it can go at once.
        if (std::erase_if(list.pending, [id](const auto& x) { return x->id == id; }) > 0) return;
    }
}

int Systems::Count(Phase phase) {
    const PhaseList& list = TheRegistry().phases[static_cast<int>(phase)];
    int n = static_cast<int>(list.pending.size());
    for (const auto& e : list.entries) n += e->id != 0;
    return n;
}

void detail::RunPhase(Phase phase) {
    PhaseList& list = TheRegistry().phases[static_cast<int>(phase)];
    ++list.walking;
    // The size holds for the whole walk, because nothing is inserted or erased while `walking` is
    // above 0.
    const size_t n = list.entries.size();
    for (size_t i = 0; i < n; ++i) {
        Entry* e = list.entries[i].get();
        if (e->id != 0 && e->run) detail::Contained("A frame system", nullptr, e->run);
    }
    if (--list.walking > 0) return;
    if (list.holes) {
        std::erase_if(list.entries, [](const auto& x) { return x->id == 0; });
        list.holes = false;
    }
    auto pending = std::move(list.pending);
    list.pending.clear();
    // Placed in the order they were added, which keeps equal orders sorted by age.
    for (auto& e : pending) Place(list, std::move(e));
}

}  // namespace engine
