#pragma once

#include <cstdint>

namespace engine {

// Game time as the frame loop sees it. Everything is decided at the start of a frame, so
// it reads the same all through the frame (inside fixed steps FrameSeconds is the fixed step).
class FrameClock {
public:
    static float Now();                // scaled seconds since the start, at this frame
    static double NowExact();
    static float FrameSeconds();          // scaled length of this frame
    static float RealNow();
    static float RealFrameSeconds();
    static float StepSeconds();     // 0.02 unless changed
    static void SetStepSeconds(float seconds);
    // The longest stretch of scaled time one frame turns into fixed steps (1/3 s unless
    // changed), so a hitch of seconds runs a handful of steps, not hundreds.
    static float CatchUpLimit();
    static void SetCatchUpLimit(float seconds);
    static float StepNow();          // scaled time of the current or last fixed step
    static float Pace();          // 1 unless changed
    static void SetPace(float scale);  // negative values are refused (logged)
    static int64_t FrameNumber();       // frames started so far; 1 during the first Step
};

}  // namespace engine
