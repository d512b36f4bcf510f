#include "service/RateLimiter.h"

#include <chrono>
#include <iterator>

namespace learning {

namespace {
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
constexpr std::int64_t kWindowMs = 60'000;
}  // namespace

int& RateLimiter::Uses(const std::string& key) {
    const std::int64_t now = NowMs();
    // Windows that ran out go once a minute, so the table holds about a minute of keys.
    if (now - lastSweep_ >= kWindowMs) {
        lastSweep_ = now;
        for (auto it = uses_.begin(); it != uses_.end();)
            it = now - it->second.start >= kWindowMs ? uses_.erase(it) : std::next(it);
    }
    // Each key's minute starts with its first use, so a burst across a clock minute's edge is
    // still one minute's worth.
    Window& w = uses_[key];
    if (w.count == 0 || now - w.start >= kWindowMs) w = {now, 0};
    return w.count;
}

bool RateLimiter::Take(const std::string& key, int perMinute) {
    if (perMinute <= 0) return true;
    std::lock_guard lock(mutex_);
    return ++Uses(key) <= perMinute;
}

bool RateLimiter::Spent(const std::string& key, int perMinute) {
    if (perMinute <= 0) return false;
    std::lock_guard lock(mutex_);
    return Uses(key) >= perMinute;
}

void RateLimiter::Count(const std::string& key) {
    std::lock_guard lock(mutex_);
    ++Uses(key);
}

}  // namespace learning
