#pragma once
// A handle to a motion: a value moving over time (Motions::Animate and its shortcuts) or a
// chain of motions (MotionChain). Motions run in the late phase of each frame, from the frame
// after the one they were made in. Copies of a handle name the same motion; a handle to a
// motion that has ended stays safe to use and does nothing.
//
//   Motion m = Motions::MoveTo(card.transform(), {0, 10, 0}, 0.5f)
//                  .Curve(Easing::BackOut).After(0.2f).WhenDone([] { ... });
//
// A motion is playing when made (Hold() right away makes it wait), removes itself once it
// has run to its end unless Keep() was asked, and ends quietly, with no callback, when the
// object it is bound to is destroyed (shortcuts bind to their target).

#include <functional>
#include <memory>

#include "engine/core/Object.h"
#include "engine/tween/Easing.h"
#include "engine/tween/MotionCore.h"

namespace engine::tween {

class Motion {
public:
    Motion() = default;
    explicit Motion(std::shared_ptr<detail::MotionCore> core) : core_(std::move(core)) {}

    // Shape; refused (logged) once the motion has begun to move -------------------------
    Motion& Curve(Easing easing);
    // `rounds` runs in all; -1 runs forever (not inside a chain).
    Motion& Repeat(int rounds, RepeatMode mode = RepeatMode::Restart);
    Motion& After(float delaySeconds);
    // A value motion's end is taken as an offset from the value it starts at.
    Motion& Relative(bool relative = true);
    Motion& Keep(bool keep = true);
    Motion& Unscaled(bool unscaled = true);
    Motion& BindTo(Object& owner);

    // Callbacks (one of each; a new one replaces the old). With an object they are bound to
    // it and skipped once it is destroyed.
    Motion& WhenDone(std::function<void()> fn);                 // reached its end
    Motion& WhenDone(Object& owner, std::function<void()> fn);
    Motion& WhenRoundDone(std::function<void()> fn);            // end of every round
    Motion& WhenRoundDone(Object& owner, std::function<void()> fn);
    Motion& WhenRewound(std::function<void()> fn);              // came back to its start
    Motion& WhenRewound(Object& owner, std::function<void()> fn);
    Motion& WhenAdvanced(std::function<void()> fn);             // every frame it moved
    Motion& WhenAdvanced(Object& owner, std::function<void()> fn);

    // Control -------------------------------------------------------------------------
    void Resume();          // plays on in its current direction
    void Hold();            // stops where it is
    void RunForwards();
    void RunBackwards();
    // Back to the start without callbacks, delay included, and plays forwards.
    void Rerun();
    // Jumps to the end (callbacks of what it passes run); not for endless motions.
    void Finish();
    // Jumps to `seconds` from the start (delay not counted), raising the callbacks of what
    // it passes; keeps playing or holding as it was.
    void Seek(float seconds);
    // Ends it now; no callback runs.
    void Cancel();

    // State ---------------------------------------------------------------------------
    bool IsAlive() const;
    bool IsPlaying() const;
    bool IsForwards() const;
    float Elapsed() const;        // seconds from the start, delay not counted
    float Duration() const;       // one round
    float TotalDuration() const;  // every round; infinity when endless
    int CompletedRounds() const;
    bool IsKept() const;

    explicit operator bool() const { return IsAlive(); }
    friend bool operator==(const Motion& a, const Motion& b) { return a.core_ == b.core_; }

    const std::shared_ptr<detail::MotionCore>& core() const { return core_; }

protected:
    bool Shapeable(const char* what) const;
    std::shared_ptr<detail::MotionCore> core_;
};

}  // namespace engine::tween
