/*
 * Serves clock reads and setting changes straight from the shared world state, keeping nothing
 * here, so an accepted setting shows in the next read; a refused one is logged and leaves the old
 * value.
 */
#include "engine/core/FrameClock.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

using detail::TheWorld;

// A float loses resolution as time grows: from 262144 seconds on, neighbouring values are 1/32 s
// apart, so long runs need NowExact for fine differences.
float FrameClock::Now() { return static_cast<float>(TheWorld().time); }
double FrameClock::NowExact() { return TheWorld().time; }
float FrameClock::FrameSeconds() {
    const auto& w = TheWorld();
    return w.inFixedStep ? w.fixedDeltaTime : w.deltaTime;
}
float FrameClock::RealNow() { return static_cast<float>(TheWorld().unscaledTime); }
float FrameClock::RealFrameSeconds() { return TheWorld().unscaledDeltaTime; }
float FrameClock::StepSeconds() { return TheWorld().fixedDeltaTime; }
void FrameClock::SetStepSeconds(float seconds) {
    // Written as a negated comparison so that NaN is refused too; seconds <= 0 would let it
    // through.
    if (!(seconds > 0)) {
        Log::Error("The fixed step must be longer than zero seconds; it stays " + std::to_string(TheWorld().fixedDeltaTime));
        return;
    }
    TheWorld().fixedDeltaTime = seconds;
}
float FrameClock::CatchUpLimit() { return TheWorld().maximumDeltaTime; }
void FrameClock::SetCatchUpLimit(float seconds) {
    if (!(seconds > 0)) {
        Log::Error("The maximum frame delta must be longer than zero seconds; it stays " +
                   std::to_string(TheWorld().maximumDeltaTime));
        return;
    }
    TheWorld().maximumDeltaTime = seconds;
}
float FrameClock::StepNow() { return static_cast<float>(TheWorld().fixedTime); }
float FrameClock::Pace() { return TheWorld().timeScale; }
void FrameClock::SetPace(float scale) {
    // Zero passes, unlike in the two setters above, while NaN and negative values are refused.
    if (!(scale >= 0)) {
        Log::Error("A time scale cannot be negative; it stays " + std::to_string(TheWorld().timeScale));
        return;
    }
    TheWorld().timeScale = scale;
}
int64_t FrameClock::FrameNumber() { return TheWorld().frame; }

}  // namespace engine
