#include "engine/routine/Routine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// A started routine, in two parts: what every resume reads, kept small and dense because the
// routines waking in a frame are a few scattered ones among many, and the rest.
struct TaskState {
    uint32_t generation = 1;
    bool active = false;
    bool running = false;
    bool stopRequested = false;
    bool timedCall = false;
    bool finished = false;  // the outermost frame has run to its end
};
struct Task {
    detail::RoutineFrame root;
    std::coroutine_handle<> current;  // the innermost frame, the one to resume
    Component* owner = nullptr;
};

// A wait on a clock. Waits of no more than kTimeEpsilon are waits for the next frame and never
// come here, so every wait here ends in a later frame than the one that began it.
struct TimedWait {
    double wake;
    uint32_t task, generation;
    void* frame;  // the coroutine frame to resume, fetched ahead while earlier waits resume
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

// Waits on a clock in a timing wheel: slot i holds the waits that end in tick i, i + kSlots,
// i + 2 kSlots ... A frame visits only the slots of the ticks that passed since the last
// frame, so its cost follows the waits that end, not the number of routines asleep. A wait
// longer than one turn of the wheel is looked at once per turn until it is due; a stopped
// routine's wait stays until then and is skipped (its generation has moved on).
//
// Ticks are about a frame long, so the waits begun in one frame land in a few dozen slots
// whose ends stay in the cache. The waits a frame takes out are then put in order of their
// wake times by a bucket sort, which is linear for times spread over the frame.
//
// Order: a slot keeps its waits in the order they were asked for (taking some out keeps the
// rest in order), slots are visited in tick order and the sort is stable, so earlier wakes
// resume first and equal wakes in the order they were asked for.
//
// (A binary heap with lazy removal and a wheel of millisecond ticks were measured too: with
// 100,000 sleeping routines the heap's pushes and pops, and the fine wheel's pushes into
// thousands of slots, paid a cache miss each, several times this wheel's cost.)
struct TimedQueue {
    static constexpr double kTicksPerSecond = 64.0;
    static constexpr int64_t kSlots = 256;  // a turn of 4 s; a power of two
    // Far beyond any real wait, and still an exact integer: waits of "forever" stay asleep.
    static constexpr double kLastTick = 4.0e18;

    std::vector<std::vector<TimedWait>> slots = std::vector<std::vector<TimedWait>>(kSlots);
    int64_t nextTick = 0;  // the first tick not yet fully passed
    std::vector<TimedWait> scratch;
    std::vector<uint32_t> bucketStarts;

    // Clock times are never negative, so truncating is flooring.
    static int64_t TickOf(double time) { return static_cast<int64_t>(std::min(time * kTicksPerSecond, kLastTick)); }

    // Waits begun since the last frame, in the order asked for. They go into their slots all
    // at once before the next frame takes out what is due: placed one by one between resumes,
    // each paid for the slot memory it touched, cold since the last turn.
    std::vector<TimedWait> incoming;

    void Push(const TimedWait& wait) { incoming.push_back(wait); }
    void Place(const TimedWait& wait) {
        const int64_t tick = std::max(TickOf(wait.wake), nextTick);
        slots[static_cast<std::size_t>(tick & (kSlots - 1))].push_back(wait);
    }

    // Appends every wait that has ended by `limit`, earliest first.
    void TakeDue(double limit, std::vector<TimedWait>& due) {
        for (const TimedWait& w : incoming) Place(w);
        incoming.clear();
        const int64_t last = TickOf(limit);
        if (last < nextTick) return;
        // After a frame longer than a turn every slot is visited once.
        const int64_t end = std::min(last, nextTick + kSlots - 1);
        const std::size_t first = due.size();
        for (int64_t tick = nextTick; tick <= end; ++tick) {
            auto& slot = slots[static_cast<std::size_t>(tick & (kSlots - 1))];
            std::size_t kept = 0;
            for (const TimedWait& w : slot) {
                if (w.wake <= limit)
                    due.push_back(w);
                else
                    slot[kept++] = w;
            }
            slot.resize(kept);
        }
        SortByWake(due, first);
        // The last tick may still hold waits that end later in it: it is visited again.
        nextTick = last;
    }

    static bool Earlier(const TimedWait& a, const TimedWait& b) { return a.wake < b.wake; }

    // Stable, in place from `first` to the end.
    static void InsertionSort(TimedWait* begin, TimedWait* end) {
        for (TimedWait* i = begin + 1; i < end; ++i) {
            const TimedWait w = *i;
            TimedWait* j = i;
            for (; j > begin && Earlier(w, j[-1]); --j) *j = j[-1];
            *j = w;
        }
    }

    void SortByWake(std::vector<TimedWait>& v, std::size_t first) {
        const std::size_t n = v.size() - first;
        TimedWait* const data = v.data() + first;
        if (n <= 32) {
            if (n > 1) InsertionSort(data, data + n);
            return;
        }
        double lo = data[0].wake, hi = lo;
        for (std::size_t i = 1; i < n; ++i) {
            lo = std::min(lo, data[i].wake);
            hi = std::max(hi, data[i].wake);
        }
        if (!(hi > lo)) return;  // all equal: already in the order asked for
        if (!std::isfinite(hi - lo)) {
            std::stable_sort(data, data + n, Earlier);
            return;
        }
        // One bucket per wait on average. Rounding is monotonic, so a later wake never lands
        // in an earlier bucket; a counting sort into buckets keeps equal wakes in order.
        const double scale = static_cast<double>(n) / (hi - lo);
        const auto bucketOf = [&](double wake) {
            return std::min(static_cast<std::size_t>((wake - lo) * scale), n - 1);
        };
        bucketStarts.assign(n + 1, 0);
        for (std::size_t i = 0; i < n; ++i) ++bucketStarts[bucketOf(data[i].wake) + 1];
        for (std::size_t b = 0; b < n; ++b) bucketStarts[b + 1] += bucketStarts[b];
        scratch.resize(n);
        for (std::size_t i = 0; i < n; ++i) scratch[bucketStarts[bucketOf(data[i].wake)]++] = data[i];
        // bucketStarts[b] now holds the end of bucket b.
        std::copy(scratch.begin(), scratch.end(), data);
        std::size_t begin = 0;
        for (std::size_t b = 0; b < n; ++b) {
            const std::size_t end = bucketStarts[b];
            if (end - begin > 64)
                std::stable_sort(data + begin, data + end, Earlier);  // a crowd of nearly equal wakes
            else if (end - begin > 1)
                InsertionSort(data + begin, data + end);
            begin = end;
        }
    }

    void Clear() {
        for (auto& slot : slots) slot.clear();
        incoming.clear();
        nextTick = 0;
    }
};

struct Scheduler {
    std::vector<Task> tasks;
    std::vector<TaskState> states;  // by the same index
    std::vector<uint32_t> freeTasks;
    TimedQueue scaled, unscaled;
    std::vector<TimedWait> due;
    std::vector<FrameWait> nextFrame, frameWork, frameDrawn, frameDrawnWork;
    std::vector<ConditionWait> conditions, conditionWork, conditionKeep;

    bool Current(uint32_t task, uint32_t generation) const {
        return task < tasks.size() && states[task].active && states[task].generation == generation;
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
    if (index >= s.tasks.size() || !s.states[index].active) return;
    if (s.states[index].running) {
        s.states[index].stopRequested = true;
        return;
    }
    RemoveFromOwner(index);
    detail::RoutineFrame root = s.tasks[index].root;
    s.states[index].active = false;
    s.tasks[index].root = {};
    s.tasks[index].current = {};
    ++s.states[index].generation;
    s.freeTasks.push_back(index);
    // Destroying the frame may run code that starts or stops routines, so the slot is
    // released first and not touched afterwards.
    if (root) root.destroy();
}

// `frame` is the task's innermost frame, when the caller knows it already.
void Resume(uint32_t index, std::coroutine_handle<> frame = {}) {
    auto& s = S();
    s.states[index].running = true;
    if (!frame) frame = s.tasks[index].current;
    frame.resume();
    TaskState& t = s.states[index];  // the vector may have grown meanwhile
    t.running = false;
    if (t.stopRequested || t.finished) Finish(index);
}

uint32_t Allocate() {
    auto& s = S();
    if (!s.freeTasks.empty()) {
        const uint32_t i = s.freeTasks.back();
        s.freeTasks.pop_back();
        return i;
    }
    s.tasks.emplace_back();
    s.states.emplace_back();
    return static_cast<uint32_t>(s.tasks.size() - 1);
}

uint32_t TaskOf(detail::RoutineFrame frame) { return frame.promise().task; }

// Notes which frame resumes next and returns the generation that identifies this wait. A
// timed wait carries its frame itself and leaves the task's cold part alone.
bool PrepareWait(detail::RoutineFrame frame, uint32_t& task, uint32_t& generation, bool noteFrame = true) {
    task = TaskOf(frame);
    auto& s = S();
    if (task >= s.states.size() || !s.states[task].active) return false;
    if (noteFrame) s.tasks[task].current = frame;
    generation = s.states[task].generation;
    return true;
}

void PushTimed(TimedQueue& queue, detail::RoutineFrame frame, double now, float seconds) {
    auto& s = S();
    const bool timed = seconds > detail::kTimeEpsilon;
    uint32_t task, generation;
    if (!PrepareWait(frame, task, generation, !timed)) return;
    if (!timed) {
        // Nothing to wait for that the clock could tell from the next frame: the wait ends
        // there, without the clock queue.
        s.nextFrame.push_back({task, generation, detail::TheWorld().frame});
        return;
    }
    queue.Push({now + seconds, task, generation, frame.address()});
}

void RunTimed(TimedQueue& queue, double now) {
    auto& s = S();
    s.due.clear();
    queue.TakeDue(now + detail::kTimeEpsilon, s.due);
    // Sleeping routines are spread over memory and wake in no particular order: their task
    // entries and frames are fetched some resumes ahead.
    constexpr std::size_t kAhead = 16;
    const std::size_t count = s.due.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const TimedWait& later = s.due[i + kAhead];
            if (later.task < s.states.size()) __builtin_prefetch(&s.states[later.task]);
            __builtin_prefetch(later.frame);
        }
        const TimedWait& e = s.due[i];
        if (s.Current(e.task, e.generation)) Resume(e.task, std::coroutine_handle<>::from_address(e.frame));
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
                s.states[e.task].running = true;
                ready = (*e.condition)();
                s.states[e.task].running = false;
                if (s.states[e.task].stopRequested) Finish(e.task);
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
    const bool stopping = p.task < s.tasks.size() && s.states[p.task].stopRequested;
    if (p.parent && !stopping) {
        if (p.task < s.tasks.size()) s.tasks[p.task].current = p.parent;
        return p.parent;
    }
    if (!p.parent && p.task < s.states.size()) s.states[p.task].finished = true;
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
    if (task < s.tasks.size()) s.states[task].stopRequested = true;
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
    return s.Current(task_, generation_) && !s.states[task_].stopRequested;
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
    TaskState& state = s.states[index];
    state.active = true;
    state.running = false;
    state.stopRequested = false;
    state.timedCall = timedCall;
    state.finished = false;
    t.root.promise().task = index;
    const RoutineHandle handle(index, state.generation);
    if (owner) detail::ComponentAccess::Tasks(*owner).push_back(index);
    Resume(index);
    return handle;
}

bool RoutineAccess::IsTimedCall(uint32_t task) {
    auto& s = S();
    return task < s.tasks.size() && s.states[task].active && s.states[task].timedCall && !s.states[task].stopRequested;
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
        if (index >= s.tasks.size() || !s.states[index].active || s.tasks[index].owner != &owner) {
            std::erase(list, index);
            continue;
        }
        if (s.states[index].timedCall ? timedCalls : routines) Finish(index);
    }
}

void detail::RoutineScheduler::Clear() {
    auto& s = S();
    for (uint32_t i = 0; i < s.tasks.size(); ++i) {
        if (!s.states[i].active) continue;
        if (s.states[i].running) s.tasks[i].owner = nullptr;  // ends when it next suspends
        Finish(i);
    }
    s.scaled.Clear();
    s.unscaled.Clear();
    s.nextFrame.clear();
    s.frameDrawn.clear();
    s.conditions.clear();
}

}  // namespace engine
