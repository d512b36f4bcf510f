/*
 * Lets callers shape, control and query a motion through a handle that shares its core. Shaping
 * calls pass through Shapeable, which refuses once the core is locked, while most control calls
 * pass through Controllable, which refuses parts of a chain. What remains is setting fields on the
 * core or asking it to move its playhead with MoveTo. An empty handle does nothing and reports
 * zeros or false.
 */
#include "engine/tween/Motion.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Log.h"

namespace engine::tween {

// An empty or ended motion is refused quietly, a locked one with a warning. `what` is a verb
// phrase that completes the message, as in "refused to repeat it".
bool Motion::Shapeable(const char* what) const {
    if (!core_ || !core_->alive) return false;
    if (core_->locked) {
        Log::Warning(std::string("A motion that has begun to move cannot change; refused to ") + what + " it");
        return false;
    }
    return true;
}

Motion& Motion::Curve(Easing easing) {
    if (Shapeable("change the curve of")) core_->easing = easing;
    return *this;
}

Motion& Motion::Repeat(int rounds, RepeatMode mode) {
    if (!Shapeable("repeat")) return *this;
    // A chain places parts by their total length, which an endless part does not have.
    if (core_->nested && rounds < 0) {
        Log::Warning("A motion in a chain cannot run forever");
        return *this;
    }
    // Any negative count is stored as -1, the mark for endless that Finish and TotalDuration test
    // for; 0 counts as one round.
    core_->loops = rounds < 0 ? -1 : (rounds == 0 ? 1 : rounds);
    core_->repeat = mode;
    return *this;
}

Motion& Motion::After(float delaySeconds) {
    if (!Shapeable("delay")) return *this;
    if (core_->nested) {
        Log::Warning("A motion in a chain is placed by the chain; its delay is not changed");
        return *this;
    }
    // `delay` is the setting and `delayLeft` what remains of it; Rerun refills the second from the
    // first. Negative values and NaN become 0.
    core_->delay = core_->delayLeft = delaySeconds > 0 ? delaySeconds : 0;
    return *this;
}

Motion& Motion::Relative(bool relative) {
    // SetRelative is reached only when shaping is allowed, so a refusal logs one warning and not
    // two.
    if (Shapeable("make relative") && !core_->SetRelative(relative))
        Log::Warning("Only a value motion can be relative");
    return *this;
}

Motion& Motion::Keep(bool keep) {
    // Ignored for a part of a chain, which must stay kept so that the chain can move it again
    // after its end. Unlike the shaping calls, this also works once the motion has begun.
    if (core_ && core_->alive && !core_->nested) core_->keep = keep;
    return *this;
}

Motion& Motion::Unscaled(bool unscaled) {
    if (core_ && core_->alive) core_->unscaled = unscaled;
    return *this;
}

Motion& Motion::BindTo(Object& owner) {
    if (core_ && core_->alive) {
        // Replaces any earlier owner, also while the motion runs.
        core_->owner = Binding(owner);
    }
    return *this;
}

namespace {
// Without an owner the binding is empty, so the call is tied to no object.
detail::BoundCall Bound(std::function<void()> fn, Object* owner) {
    return detail::BoundCall{std::move(fn), owner ? Binding(*owner) : Binding()};
}
}  // namespace

Motion& Motion::WhenDone(std::function<void()> fn) { if (core_) core_->onDone = Bound(std::move(fn), nullptr); return *this; }
Motion& Motion::WhenDone(Object& o, std::function<void()> fn) { if (core_) core_->onDone = Bound(std::move(fn), &o); return *this; }
Motion& Motion::WhenRoundDone(std::function<void()> fn) { if (core_) core_->onLoopDone = Bound(std::move(fn), nullptr); return *this; }
Motion& Motion::WhenRoundDone(Object& o, std::function<void()> fn) { if (core_) core_->onLoopDone = Bound(std::move(fn), &o); return *this; }
Motion& Motion::WhenRewound(std::function<void()> fn) { if (core_) core_->onRewound = Bound(std::move(fn), nullptr); return *this; }
Motion& Motion::WhenRewound(Object& o, std::function<void()> fn) { if (core_) core_->onRewound = Bound(std::move(fn), &o); return *this; }
Motion& Motion::WhenAdvanced(std::function<void()> fn) { if (core_) core_->onAdvanced = Bound(std::move(fn), nullptr); return *this; }
Motion& Motion::WhenAdvanced(Object& o, std::function<void()> fn) { if (core_) core_->onAdvanced = Bound(std::move(fn), &o); return *this; }

namespace {
// Control of a motion in a chain goes through the chain.
bool Controllable(const std::shared_ptr<detail::MotionCore>& core) {
    // An empty or ended motion is refused without a warning, since using such a handle is allowed.
    if (!core || !core->alive) return false;
    if (core->nested) {
        Log::Warning("A motion in a chain is run by the chain; control the chain instead");
        return false;
    }
    return true;
}
}  // namespace

void Motion::Resume() {
    if (!Controllable(core_)) return;
    auto& c = *core_;
    // Resuming at the end it faces would do nothing: it runs its way again.
    if (c.forward && c.playhead >= c.Total()) return;
    // Likewise backwards at the start. RunForwards, RunBackwards or Rerun can set it going again
    // from an end.
    if (!c.forward && c.playhead <= 0) return;
    c.playing = true;
}

void Motion::Hold() {
    if (Controllable(core_)) core_->playing = false;
}

void Motion::RunForwards() {
    if (!Controllable(core_)) return;
    core_->forward = true;
    // Already at the end, there is no way left to run, so it stays stopped instead of playing in
    // place.
    core_->playing = core_->playhead < core_->Total();
}

void Motion::RunBackwards() {
    if (!Controllable(core_)) return;
    core_->forward = false;
    // Turning back drops any wait still left. A motion that has not moved yet has playhead 0 and
    // so stops here.
    core_->delayLeft = 0;
    core_->playing = core_->playhead > 0;
}

void Motion::Rerun() {
    if (!Controllable(core_)) return;
    auto& c = *core_;
    // Moved silently, so no callback sees the jump back; the round count, delay and direction are
    // then set for a fresh run.
    c.MoveTo(0, true);
    c.completedLoops = 0;
    c.delayLeft = c.delay;
    c.forward = true;
    c.playing = true;
}

void Motion::Finish() {
    if (!Controllable(core_)) return;
    if (core_->loops < 0) {
        Log::Warning("An endless motion has no end to jump to");
        return;
    }
    core_->delayLeft = 0;
    // Not silent, unlike the move in Rerun, so callbacks on the way run.
    core_->MoveTo(core_->Total(), false);
    core_->playing = false;
}

void Motion::Seek(float seconds) {
    if (!Controllable(core_)) return;
    // Remembered up front because the move below runs callbacks, which may change whether the
    // motion plays.
    const bool wasPlaying = core_->playing;
    core_->delayLeft = 0;
    core_->MoveTo(seconds, false);
    // A callback run by the move may have cancelled the motion.
    if (core_->alive) {
        // A playing two-second motion sent to 2 while facing forwards stops there; sent to 0.5 it
        // plays on. Facing backwards, the stop is at 0.
        const bool atFacingEnd = core_->forward ? core_->playhead >= core_->Total() : core_->playhead <= 0;
        core_->playing = wasPlaying && !atFacingEnd;
    }
}

void Motion::Cancel() {
    // Skips the chain check, so a single part can be cancelled; the chain then passes over it.
    if (core_) core_->Cancel();
}

bool Motion::IsAlive() const { return core_ && core_->alive; }
bool Motion::IsPlaying() const { return IsAlive() && core_->playing; }
bool Motion::IsForwards() const { return core_ && core_->forward; }
// The handle shares ownership of the core, so this and the getters below can still be read after
// the motion has ended.
float Motion::Elapsed() const { return core_ ? static_cast<float>(core_->playhead) : 0.0f; }
float Motion::Duration() const { return core_ ? core_->duration : 0.0f; }
float Motion::TotalDuration() const {
    if (!core_) return 0.0f;
    return core_->loops < 0 ? std::numeric_limits<float>::infinity() : static_cast<float>(core_->Total());
}
int Motion::CompletedRounds() const { return core_ ? core_->completedLoops : 0; }
bool Motion::IsKept() const { return core_ && core_->keep; }

}  // namespace engine::tween
