#include "engine/tween/MotionCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::tween::detail {

double MotionCore::Total() const {
    if (loops < 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(duration) * loops;
}

double MotionCore::Local(int loop, double at) const {
    const double offset = std::clamp(at - static_cast<double>(duration) * loop, 0.0, static_cast<double>(duration));
    if (repeat == RepeatMode::PingPong && loop % 2 == 1) return duration - offset;
    return offset;
}

void MotionCore::Advance(float dt) {
    if (!alive || !playing || !(dt > 0)) return;
    if (delayLeft > 0) {
        delayLeft -= dt;
        if (delayLeft > 0) return;
        dt = -delayLeft;
        delayLeft = 0;
    }
    locked = true;
    double target = forward ? playhead + dt : playhead - dt;
    // Frame lengths are floats: their sum falls a hair short of a round's end that it
    // should reach, and the end must not wait a frame for it.
    constexpr double kSnap = 1e-5;
    const double nearestEnd = std::round(target / duration) * duration;
    if (std::abs(target - nearestEnd) < kSnap) target = nearestEnd;
    MoveTo(target, false);
    if (alive) onAdvanced();
}

void MotionCore::MoveTo(double target, bool silent) {
    if (!alive) return;
    locked = true;
    target = std::clamp(target, 0.0, Total());
    if (target > playhead)
        Forward(target, silent);
    else if (target < playhead)
        Backward(target, silent);
}

void MotionCore::Forward(double target, bool silent) {
    const double total = Total();
    const double d = duration;
    while (alive && playhead < target) {
        const int loop = static_cast<int>(std::floor(playhead / d));
        const double loopStart = d * loop;
        const double loopEnd = loopStart + d;
        // A new round of a restarting motion begins where the first one began.
        if (loop > 0 && playhead == loopStart && repeat == RepeatMode::Restart) Render(d, 0, false, true);
        const double stepTo = std::min(target, loopEnd);
        Render(Local(loop, playhead), Local(loop, stepTo), true, silent);
        playhead = stepTo;
        if (stepTo < loopEnd) break;
        completedLoops = loop + 1;
        if (!silent) onLoopDone();
        if (playhead >= total) {
            playing = false;
            if (!keep) alive = false;
            if (!silent) onDone();
            break;
        }
    }
}

void MotionCore::Backward(double target, bool silent) {
    const double total = Total();
    const double d = duration;
    while (alive && playhead > target) {
        const int loop = std::max(0, static_cast<int>(std::ceil(playhead / d)) - 1);
        const double loopStart = d * loop;
        const double loopEnd = loopStart + d;
        // Stepping back out of the start of a restarting round lands on the end of the one before.
        if (playhead == loopEnd && loopEnd < total && repeat == RepeatMode::Restart) Render(0, d, true, true);
        const double stepTo = std::max(target, loopStart);
        Render(Local(loop, playhead), Local(loop, stepTo), false, silent);
        playhead = stepTo;
        completedLoops = std::min(completedLoops, loop);
        if (playhead <= 0) {
            playing = false;
            if (!silent) onRewound();
            break;
        }
        if (stepTo > loopStart) break;
    }
}

}  // namespace engine::tween::detail
