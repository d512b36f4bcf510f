#include "engine/routine/Routine.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {

struct Task {
    detail::RoutineFrame root;
    std::coroutine_handle<> current;  // the innermost frame, the one to resume
    Component* owner = nullptr;
    uint32_t generation = 1;
    bool active = false;
    bool running = false;
    bool stopRequested = false;
    bool timedCall = false;
};

struct TimedWait {
    double wake;
    uint32_t task, generation;
    int64_t frame;
};

struct FrameWait {
    uint32_t task, generation;
    int64_t frame;
};

struct ConditionWait {
    uint32_t task, generation;
    int64_t frame;
    const std::function<bool()>* condition;  // lives in the waiting coroutine's frame
    uint32_t awaitedTask, awaitedGeneration;  // or, without a condition, another routine
};

// Earliest wake first. Sorting and merging are stable, so equal wakes keep the order in
// which they were asked for.
struct WakesEarlierThan {
    bool operator()(const TimedWait& a, const TimedWait& b) const { return a.wake < b.wake; }
};
constexpr WakesEarlierThan WakesEarlier{};

// Waits on a clock, kept sorted by wake time and consumed from the front. New waits are
// collected unsorted and merged in as one sorted batch per frame: a sort of a contiguous
// batch plus a linear merge costs far less than one heap operation per wait.
struct TimedQueue {
    std::vector<TimedWait> sorted, staged, scratch;
    std::size_t head = 0;

    void Merge() {
        if (staged.empty()) return;
        std::stable_sort(staged.begin(), staged.end(), WakesEarlier);
        if (head == sorted.size() || !WakesEarlier(staged.front(), sorted.back())) {
            // Common case: everything new wakes after everything queued.
            if (head > 0) {
                sorted.erase(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(head));
                head = 0;
            }
            sorted.insert(sorted.end(), staged.begin(), staged.end());
        } else {
            scratch.clear();
            scratch.reserve(sorted.size() - head + staged.size());
            std::merge(sorted.begin() + static_cast<std::ptrdiff_t>(head), sorted.end(), staged.begin(), staged.end(),
                       std::back_inserter(scratch), WakesEarlier);
            std::swap(sorted, scratch);
            head = 0;
        }
        staged.clear();
    }
    void Clear() {
        sorted.clear();
        staged.clear();
        head = 0;
    }
};

struct Scheduler {
    std::vector<Task> tasks;
    std::vector<uint32_t> freeTasks;
    TimedQueue scaled, unscaled;
    std::vector<TimedWait> deferred;
    std::vector<FrameWait> nextFrame, frameWork, frameDrawn, frameDrawnWork;
    std::vector<ConditionWait> conditions, conditionWork, conditionKeep;

    bool Current(uint32_t task, uint32_t generation) const {
        return task < tasks.size() && tasks[task].active && tasks[task].generation == generation;
    }
};

Scheduler* scheduler = nullptr;
Scheduler& S() {
    if (!scheduler) [[unlikely]]
        scheduler = new Scheduler();  // never destroyed, like the world
    return *scheduler;
}

void RemoveFromOwner(uint32_t index) {
    Task& t = S().tasks[index];
    if (!t.owner) return;
    auto& list = detail::ComponentAccess::Tasks(*t.owner);
    if (auto it = std::find(list.begin(), list.end(), index); it != list.end()) list.erase(it);
    t.owner = nullptr;
}

// Ends a task: its frames are destroyed (locals' destructors run). A task that is running
// right now is ended as soon as it next suspends.
void Finish(uint32_t index) {
    auto& s = S();
    if (index >= s.tasks.size() || !s.tasks[index].active) return;
    if (s.tasks[index].running) {
        s.tasks[index].stopRequested = true;
        return;
    }
    RemoveFromOwner(index);
    detail::RoutineFrame root = s.tasks[index].root;
    s.tasks[index].active = false;
    s.tasks[index].root = {};
    s.tasks[index].current = {};
    ++s.tasks[index].generation;
    s.freeTasks.push_back(index);
    // Destroying the frame may run code that starts or stops routines, so the slot is
    // released first and not touched afterwards.
    if (root) root.destroy();
}

void Resume(uint32_t index) {
    auto& s = S();
    s.tasks[index].running = true;
    std::coroutine_handle<> h = s.tasks[index].current;
    h.resume();
    Task& t = s.tasks[index];  // the vector may have grown meanwhile
    t.running = false;
    if (t.stopRequested || t.root.done()) Finish(index);
}

uint32_t Allocate() {
    auto& s = S();
    if (!s.freeTasks.empty()) {
        const uint32_t i = s.freeTasks.back();
        s.freeTasks.pop_back();
        return i;
    }
    s.tasks.emplace_back();
    return static_cast<uint32_t>(s.tasks.size() - 1);
}

uint32_t TaskOf(detail::RoutineFrame frame) { return frame.promise().task; }

// Notes which frame resumes next and returns the generation that identifies this wait.
bool PrepareWait(detail::RoutineFrame frame, uint32_t& task, uint32_t& generation) {
    task = TaskOf(frame);
    auto& s = S();
    if (task >= s.tasks.size() || !s.tasks[task].active) return false;
    s.tasks[task].current = frame;
    generation = s.tasks[task].generation;
    return true;
}

void PushTimed(TimedQueue& queue, detail::RoutineFrame frame, double now, float seconds) {
    uint32_t task, generation;
    if (!PrepareWait(frame, task, generation)) return;
    auto& s = S();
    const int64_t frameNow = detail::TheWorld().frame;
    if (!(seconds > 0)) {
        // No time to wait: the same as waiting for the next frame, without the clock queue.
        s.nextFrame.push_back({task, generation, frameNow});
        return;
    }
    queue.staged.push_back({now + seconds, task, generation, frameNow});
}

// A wait always lasts into a later frame: entries made in this frame are put back.
void RunTimed(TimedQueue& queue, double now) {
    auto& s = S();
    const int64_t frame = detail::TheWorld().frame;
    queue.Merge();
    s.deferred.clear();
    // Waits begun while this runs land in `staged` and are merged next frame.
    while (queue.head < queue.sorted.size() && queue.sorted[queue.head].wake <= now + detail::kTimeEpsilon) {
        const TimedWait e = queue.sorted[queue.head++];
        if (!s.Current(e.task, e.generation)) continue;
        if (e.frame >= frame) {
            s.deferred.push_back(e);
            continue;
        }
        Resume(e.task);
    }
    queue.staged.insert(queue.staged.end(), s.deferred.begin(), s.deferred.end());
    if (queue.head == queue.sorted.size()) {
        queue.sorted.clear();
        queue.head = 0;
    }
}

void RunNextFrame() {
    auto& s = S();
    const int64_t frame = detail::TheWorld().frame;
    s.frameWork.clear();
    std::swap(s.frameWork, s.nextFrame);
    for (const FrameWait& e : s.frameWork) {
        if (!s.Current(e.task, e.generation)) continue;
        if (e.frame >= frame)
            s.nextFrame.push_back(e);
        else
            Resume(e.task);
    }
}

void RunConditions() {
    auto& s = S();
    const int64_t frame = detail::TheWorld().frame;
    s.conditionWork.clear();
    s.conditionKeep.clear();
    std::swap(s.conditionWork, s.conditions);
    for (const ConditionWait& e : s.conditionWork) {
        if (!s.Current(e.task, e.generation)) continue;
        bool ready = false;
        if (e.frame < frame) {
            if (e.condition) {
                // The condition lives in the routine's frame: a stop from inside it waits until
                // the call has returned, as it does while the routine itself runs.
                s.tasks[e.task].running = true;
                ready = (*e.condition)();
                s.tasks[e.task].running = false;
                if (s.tasks[e.task].stopRequested) Finish(e.task);
            } else {
                ready = !s.Current(e.awaitedTask, e.awaitedGeneration);
            }
        }
        // The condition may have ended this routine.
        if (!s.Current(e.task, e.generation)) continue;
        if (ready)
            Resume(e.task);
        else
            s.conditionKeep.push_back(e);
    }
    // Waits that began during this pass come after the older ones.
    s.conditionKeep.insert(s.conditionKeep.end(), s.conditions.begin(), s.conditions.end());
    std::swap(s.conditions, s.conditionKeep);
}

}  // namespace

// ---- routine objects ----------------------------------------------------------------

Routine detail::RoutinePromise::get_return_object() noexcept { return Routine(RoutineFrame::from_promise(*this)); }

std::coroutine_handle<> detail::RoutinePromise::FinalAwaiter::await_suspend(RoutineFrame frame) noexcept {
    auto& p = frame.promise();
    auto& s = S();
    const bool stopping = p.task < s.tasks.size() && s.tasks[p.task].stopRequested;
    if (p.parent && !stopping) {
        if (p.task < s.tasks.size()) s.tasks[p.task].current = p.parent;
        return p.parent;
    }
    return std::noop_coroutine();
}

void detail::RoutinePromise::unhandled_exception() noexcept {
    std::string what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error("A routine ended with an exception: " + what);
    auto& s = S();
    if (task < s.tasks.size()) s.tasks[task].stopRequested = true;
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (frame_) frame_.destroy();
        frame_ = std::exchange(other.frame_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (frame_) frame_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(detail::RoutineFrame parent) noexcept {
    frame_.promise().task = parent.promise().task;
    frame_.promise().parent = parent;
    auto& s = S();
    if (parent.promise().task < s.tasks.size()) s.tasks[parent.promise().task].current = frame_;
    return frame_;
}

void Seconds::await_suspend(detail::RoutineFrame frame) const { PushTimed(S().scaled, frame, detail::TheWorld().time, seconds); }

void SecondsUnscaled::await_suspend(detail::RoutineFrame frame) const {
    PushTimed(S().unscaled, frame, detail::TheWorld().unscaledTime, seconds);
}

void NextFrame::await_suspend(detail::RoutineFrame frame) const {
    uint32_t task, generation;
    if (!PrepareWait(frame, task, generation)) return;
    S().nextFrame.push_back({task, generation, detail::TheWorld().frame});
}

void FrameDrawn::await_suspend(detail::RoutineFrame frame) const {
    uint32_t task, generation;
    if (!PrepareWait(frame, task, generation)) return;
    S().frameDrawn.push_back({task, generation, detail::TheWorld().frame});
}

void Until::await_suspend(detail::RoutineFrame frame) const {
    uint32_t task, generation;
    if (!PrepareWait(frame, task, generation)) return;
    S().conditions.push_back({task, generation, detail::TheWorld().frame, &condition_, 0, 0});
}

bool RoutineHandle::IsRunning() const {
    auto& s = S();
    return s.Current(task_, generation_) && !s.tasks[task_].stopRequested;
}

void RoutineHandle::await_suspend(detail::RoutineFrame waiter) const {
    uint32_t task, generation;
    if (!PrepareWait(waiter, task, generation)) return;
    S().conditions.push_back({task, generation, detail::TheWorld().frame, nullptr, task_, generation_});
}

RoutineHandle RoutineAccess::Start(Routine routine, Component* owner, bool timedCall) {
    if (!routine.frame_ || routine.frame_.done()) return {};
    auto& s = S();
    const uint32_t index = Allocate();
    Task& t = s.tasks[index];
    t.root = std::exchange(routine.frame_, {});
    t.current = t.root;
    t.owner = owner;
    t.active = true;
    t.running = false;
    t.stopRequested = false;
    t.timedCall = timedCall;
    t.root.promise().task = index;
    const RoutineHandle handle(index, t.generation);
    if (owner) detail::ComponentAccess::Tasks(*owner).push_back(index);
    Resume(index);
    return handle;
}

bool RoutineAccess::IsTimedCall(uint32_t task) {
    auto& s = S();
    return task < s.tasks.size() && s.tasks[task].active && s.tasks[task].timedCall && !s.tasks[task].stopRequested;
}

RoutineHandle StartDetachedRoutine(Routine routine) { return RoutineAccess::Start(std::move(routine), nullptr, false); }

void StopRoutine(RoutineHandle handle) {
    if (!handle.IsRunning()) return;
    RoutineAccess::Stop(handle);
}

void RoutineAccess::Stop(const RoutineHandle& handle) { Finish(handle.task_); }

// ---- the frame loop's side ------------------------------------------------------------

void detail::RoutineScheduler::RunDue() {
    auto& w = TheWorld();
    RunTimed(S().scaled, w.time);
    RunTimed(S().unscaled, w.unscaledTime);
    RunNextFrame();
    RunConditions();
}

void detail::RoutineScheduler::RunFrameDrawn() {
    auto& s = S();
    s.frameDrawnWork.clear();
    // Waits begun while these resume are for the next frame's drawing.
    std::swap(s.frameDrawnWork, s.frameDrawn);
    for (const FrameWait& e : s.frameDrawnWork)
        if (s.Current(e.task, e.generation)) Resume(e.task);
}

void detail::RoutineScheduler::StopOwnedBy(Component& owner, bool routines, bool timedCalls) {
    auto& s = S();
    auto& list = ComponentAccess::Tasks(owner);
    if (list.empty()) return;
    const std::vector<uint32_t> snapshot = list;
    for (uint32_t index : snapshot) {
        if (index >= s.tasks.size() || !s.tasks[index].active || s.tasks[index].owner != &owner) {
            std::erase(list, index);
            continue;
        }
        if (s.tasks[index].timedCall ? timedCalls : routines) Finish(index);
    }
}

void detail::RoutineScheduler::Clear() {
    auto& s = S();
    for (uint32_t i = 0; i < s.tasks.size(); ++i) {
        if (!s.tasks[i].active) continue;
        if (s.tasks[i].running) s.tasks[i].owner = nullptr;  // ends when it next suspends
        Finish(i);
    }
    s.scaled.Clear();
    s.unscaled.Clear();
    s.nextFrame.clear();
    s.frameDrawn.clear();
    s.conditions.clear();
}

}  // namespace engine
