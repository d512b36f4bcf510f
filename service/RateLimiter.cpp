#include "service/RateLimiter.h"

#include <chrono>

namespace learning {

int& RateLimiter::Uses(const std::string& key) {
    using namespace std::chrono;
    const std::int64_t minute = duration_cast<minutes>(steady_clock::now().time_since_epoch()).count();
    // A new window forgets the old one whole, so the table never outgrows one minute of keys.
    if (minute != minute_) {
        minute_ = minute;
        uses_.clear();
    }
    return uses_[key];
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
