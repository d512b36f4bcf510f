#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <utility>

namespace engine {

class Component;
class Routine;

namespace detail {
struct RoutinePromise;
using RoutineFrame = std::coroutine_handle<RoutinePromise>;
inline constexpr uint32_t kNoTask = 0xFFFFFFFFu;
}  // namespace detail

// Names a started routine. Stays valid as a value after the routine ends; it then reads
// as not running, and stopping it does nothing.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;
    // Refers to a routine that was started (whether or not it still runs).
    explicit operator bool() const { return task_ != detail::kNoTask; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

    // Lets a routine wait for this one: `co_await handle;` resumes (in the routine step)
    // once the other routine has ended, at once if it already has.
    bool await_ready() const { return !IsRunning(); }
    void await_suspend(detail::RoutineFrame waiter) const;
    void await_resume() const noexcept {}

private:
    friend struct RoutineAccess;
    RoutineHandle(uint32_t task, uint32_t generation) : task_(task), generation_(generation) {}
    uint32_t task_ = detail::kNoTask;
    uint32_t generation_ = 0;
};

namespace detail {
struct RoutinePromise {
    uint32_t task = kNoTask;              // the started routine this frame runs for
    std::coroutine_handle<> parent;       // set when awaited directly by another routine

    // Frames start on a cache line: a routine waking among thousands of others then costs
    // one line fetched from memory where a small frame would often straddle two.
    static void* operator new(std::size_t size) { return ::operator new(size, std::align_val_t{64}); }
    static void operator delete(void* frame) noexcept { ::operator delete(frame, std::align_val_t{64}); }

    Routine get_return_object() noexcept;
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(RoutineFrame frame) noexcept;
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
};
}  // namespace detail

// The return type of every routine (a C++20 coroutine). A routine does nothing until it is
// started on a component (Component::StartRoutine) or awaited by another routine, which then
// runs it to its end before going on. Resumptions happen on the frame loop, never nested
// inside a wait.
class Routine {
public:
    using promise_type = detail::RoutinePromise;

    Routine() = default;
    Routine(Routine&& other) noexcept : frame_(std::exchange(other.frame_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    explicit operator bool() const { return static_cast<bool>(frame_); }

    bool await_ready() const noexcept { return !frame_ || frame_.done(); }
    std::coroutine_handle<> await_suspend(detail::RoutineFrame parent) noexcept;
    void await_resume() const noexcept {}

private:
    friend struct detail::RoutinePromise;
    friend struct RoutineAccess;
    explicit Routine(detail::RoutineFrame frame) : frame_(frame) {}
    detail::RoutineFrame frame_;
};

// Waits this many seconds of scaled game time. Zero or less waits one frame.
struct Seconds {
    explicit Seconds(float seconds) : seconds(seconds) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineFrame frame) const;
    void await_resume() const noexcept {}
};

// Waits this many seconds of real (unscaled) time. Zero or less waits one frame.
struct SecondsUnscaled {
    explicit SecondsUnscaled(float seconds) : seconds(seconds) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineFrame frame) const;
    void await_resume() const noexcept {}
};

// Waits until the routine step of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineFrame frame) const;
    void await_resume() const noexcept {}
};

// Waits until the current frame has been drawn: resumes in the render phase, after the
// renderer (for screenshots and work that must follow drawing). Awaited after that point
// of a frame, it resumes in the next frame's render phase.
struct FrameDrawn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineFrame frame) const;
    void await_resume() const noexcept {}
};

// Goes on at once when the condition already holds; otherwise the condition is checked in
// the routine step of every following frame and the routine resumes the first time it holds.
// Waits of other modules (a web reply, a scene load) are built on this: a routine must only
// ever be resumed by the frame loop, never directly from a callback.
class Until {
public:
    explicit Until(std::function<bool()> condition) : condition_(std::move(condition)) {}
    bool await_ready() const { return !condition_ || condition_(); }
    void await_suspend(detail::RoutineFrame frame) const;
    void await_resume() const noexcept {}

private:
    std::function<bool()> condition_;
};

// Runs a routine that belongs to no component; it ends on its own, by StopRoutine, or
// when the engine is reset.
RoutineHandle StartDetachedRoutine(Routine routine);
void StopRoutine(RoutineHandle handle);

}  // namespace engine
