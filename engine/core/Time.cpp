/*
 * Exposes the clock values held in the world and lets callers change the fixed step, the frame
 * limit and the scale. No clock is stored or advanced here: getters read TheWorld() on each call,
 * and a refused setter logs and keeps the old value.
 */
#include "engine/core/Time.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

using detail::TheWorld;

// The world counts in double; the float result grows coarser as the session gets longer, so use
// TimeAsDouble for long spans.
float Time::time() { return static_cast<float>(TheWorld().time); }
double Time::TimeAsDouble() { return TheWorld().time; }
float Time::DeltaTime() {
    const auto& w = TheWorld();
    return w.inFixedStep ? w.fixedDeltaTime : w.deltaTime;
}
float Time::UnscaledTime() { return static_cast<float>(TheWorld().unscaledTime); }
float Time::UnscaledDeltaTime() { return TheWorld().unscaledDeltaTime; }
float Time::FixedDeltaTime() { return TheWorld().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
    // Written as a negated comparison so that NaN is refused along with zero and negatives.
    if (!(seconds > 0)) {
        Log::Error("The fixed step must be longer than zero seconds; it stays " + std::to_string(TheWorld().fixedDeltaTime));
        return;
    }
    TheWorld().fixedDeltaTime = seconds;
}
float Time::MaximumDeltaTime() { return TheWorld().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) {
    if (!(seconds > 0)) {
        Log::Error("The maximum frame delta must be longer than zero seconds; it stays " +
                   std::to_string(TheWorld().maximumDeltaTime));
        return;
    }
    TheWorld().maximumDeltaTime = seconds;
}
float Time::FixedTime() { return static_cast<float>(TheWorld().fixedTime); }
float Time::TimeScale() { return TheWorld().timeScale; }
void Time::SetTimeScale(float scale) {
    // Zero is accepted and stops scaled time; NaN fails the comparison and is refused.
    if (!(scale >= 0)) {
        Log::Error("A time scale cannot be negative; it stays " + std::to_string(TheWorld().timeScale));
        return;
    }
    TheWorld().timeScale = scale;
}
int64_t Time::FrameCount() { return TheWorld().frame; }

}  // namespace engine
