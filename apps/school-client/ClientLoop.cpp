/*
 * Drives the engine frame by frame while a command waits for an answer. The condition is tested
 * before the clock, so one that already holds succeeds without a single frame. A time-out is
 * reported on stderr and passed on as false.
 */
#include "apps/school-client/ClientLoop.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "apps/school-client/CommandRegistry.h"
#include "engine/core/Engine.h"

namespace school {

bool RunFramesUntil(const std::function<bool()>& done, double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start;
    constexpr auto kFrame = std::chrono::microseconds(16667);
    while (!done()) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > timeoutSeconds) return false;
        // The app paces its frames; the engine itself never waits.
        std::this_thread::sleep_until(last + kFrame);
        const auto now = Clock::now();
        // The step gets the measured time: a 40 ms frame is passed as 0.04, with no catch-up
        // frames after it.
        engine::Engine::Step(std::chrono::duration<float>(now - last).count());
        last = now;
    }
    return true;
}

bool AwaitReply(const std::function<bool()>& done) {
    const double seconds = ClientOptions::Current().timeoutSeconds;
    if (RunFramesUntil(done, seconds)) return true;
    char text[128];
    std::snprintf(text, sizeof text, "no reply from the learning service within %g seconds (--timeout)", seconds);
    Fail(text);
    return false;
}

}  // namespace school
