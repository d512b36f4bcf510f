#pragma once

#include <cstdint>

namespace engine {

// Game time as the frame loop sees it. Everything is decided at the start of a frame, so
// it reads the same all through the frame (inside fixed steps DeltaTime is the fixed step).
class Time {
public:
    static float time();               // scaled seconds since the start, at this frame
    static double TimeAsDouble();
    static float DeltaTime();          // scaled length of this frame
    static float UnscaledTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime();     // 0.02 unless changed
    static void SetFixedDeltaTime(float seconds);
    // The longest stretch of scaled time one frame turns into fixed steps (1/3 s unless
    // changed), so a hitch of seconds runs a handful of steps, not hundreds.
    static float MaximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    static float FixedTime();          // scaled time of the current or last fixed step
    static float TimeScale();          // 1 unless changed
    static void SetTimeScale(float scale);  // negative values are refused (logged)
    static int64_t FrameCount();       // frames started so far; 1 during the first Step
};

}  // namespace engine
