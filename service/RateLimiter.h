#pragma once
// Counts per key in one-minute windows, each starting at the key's first use, for the limits
// on what a client may ask for (sign-ins that failed, registrations, reset mails, account
// changes, similar accounts).

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace learning {

class RateLimiter {
public:
    // Counts one use of `key` and tells whether it stays within `perMinute` (0: no limit).
    bool Take(const std::string& key, int perMinute);
    // Whether `key` has used up `perMinute` this minute, without counting a use.
    bool Spent(const std::string& key, int perMinute);
    // Counts one use of `key` without any limit.
    void Count(const std::string& key);

private:
    int& Uses(const std::string& key);

    struct Window {
        std::int64_t start = 0;  // milliseconds of the steady clock
        int count = 0;
    };
    std::mutex mutex_;
    std::int64_t lastSweep_ = 0;
    std::unordered_map<std::string, Window> uses_;
};

}  // namespace learning
