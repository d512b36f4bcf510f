#pragma once
// The state behind a Motion handle. Product code uses Motion, MotionChain and Motions; this
// is what they share, and what the frame loop advances.

#include <functional>
#include <memory>

#include "engine/core/Binding.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/tween/Easing.h"

namespace engine::tween {

enum class RepeatMode : std::uint8_t {
    Restart,   // every round runs from the start to the end
    PingPong,  // every second round runs from the end back to the start
};

namespace detail {

// A callback that may be bound to an object: once that object is destroyed it is skipped.
struct BoundCall {
    std::function<void()> fn;
    Binding owner;

    explicit operator bool() const { return static_cast<bool>(fn); }
    void operator()() const {
        if (!fn || !owner.Alive()) return;
        auto keep = fn;  // the call may replace itself
        keep();
    }
};

class MotionCore {
public:
    // Durations below this are raised to it, so every motion has a length to move along.
    static constexpr float kMinDuration = 1e-5f;

    MotionCore() = default;
    MotionCore(const MotionCore&) = delete;
    MotionCore& operator=(const MotionCore&) = delete;
    virtual ~MotionCore() = default;

    double Total() const;
    bool OwnerGone() const { return !owner.Alive(); }
    // Ends the motion without callbacks.
    void Cancel() { alive = false; playing = false; }

    // One frame of `dt` seconds in the motion's direction (delay first).
    void Advance(float dt);
    // Moves the playhead to `target` (clamped to the motion), showing everything between and,
    // unless silent, raising the callbacks of what it passes.
    void MoveTo(double target, bool silent);

    // Shows the motion at `to` seconds of one round, coming from `from`. `ahead` tells the
    // direction, which matters only where from equals to.
    virtual void Render(double from, double to, bool ahead, bool silent) = 0;
    // False where the motion cannot take part in a chain (it is already in one, for instance).
    virtual bool Nestable() const { return !nested; }
    // False for motions that have no value to take as a start.
    virtual bool SetRelative(bool /*relative*/) { return false; }

    float duration = kMinDuration;  // one round
    float delay = 0;
    float delayLeft = 0;
    int loops = 1;  // -1: forever
    RepeatMode repeat = RepeatMode::Restart;
    Easing easing = kDefaultEasing;
    bool playing = true;
    bool forward = true;
    bool alive = true;
    bool keep = false;       // stays after it has run to its end, so it can be run again
    bool unscaled = false;   // advances on real time, not on scaled game time
    bool nested = false;     // part of a chain, which advances it
    bool locked = false;     // has been advanced: its shape can no longer change
    int64_t bornFrame = 0;
    Binding owner;
    double playhead = 0;  // seconds from the start of the first round, delay not counted
    int completedLoops = 0;
    BoundCall onDone, onLoopDone, onRewound, onAdvanced;

private:
    double Local(int loop, double at) const;
    void Forward(double target, bool silent);
    void Backward(double target, bool silent);
};

}  // namespace detail
}  // namespace engine::tween
