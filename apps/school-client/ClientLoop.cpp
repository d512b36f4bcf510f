#include "apps/school-client/ClientLoop.h"

#include <chrono>
#include <thread>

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
        engine::Engine::Step(std::chrono::duration<float>(now - last).count());
        last = now;
    }
    return true;
}

}  // namespace school
