/*
 * Holds one sorted vector of keys per leaderboard, so a place is simply an index and a key is
 * found by binary search. Install puts a board in, Move keeps it sorted, and Drop or a mismatch in
 * Move takes it out, after which reads report it as not loaded. Readers share the lock; changes
 * take it alone.
 */
#include "service/Rankings.h"

#include <algorithm>
#include <mutex>

namespace learning {

bool Rankings::Before(const RankKey& a, const RankKey& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.reached != b.reached) return a.reached < b.reached;
    // The id settles full ties, so keys of different entries never rank equal and a search has one
    // exact place to land on.
    return a.id < b.id;
}

bool Rankings::Loaded(const std::string& leaderboard) const {
    std::shared_lock lock(mutex_);
    return boards_.count(leaderboard) != 0;
}

bool Rankings::Page(const std::string& leaderboard, std::int64_t start, std::int64_t limit,
                    std::vector<std::int64_t>& ids, std::int64_t& count) const {
    std::shared_lock lock(mutex_);
    auto it = boards_.find(leaderboard);
    if (it == boards_.end()) return false;
    const auto& keys = it->second;
    count = static_cast<std::int64_t>(keys.size());
    ids.clear();
    if (start < 0 || limit <= 0 || start >= count) return true;
    // Cutting limit to count first keeps the sum small: with count 10, start 8 and a huge limit, 8
    // + 10 is cut to 10 and places 8 and 9 are read.
    const std::int64_t end = std::min(count, start + std::min(limit, count));
    for (std::int64_t i = start; i < end; ++i) ids.push_back(keys[static_cast<std::size_t>(i)].id);
    return true;
}

std::optional<std::int64_t> Rankings::Position(const std::string& leaderboard, const RankKey& key) const {
    std::shared_lock lock(mutex_);
    auto it = boards_.find(leaderboard);
    if (it == boards_.end()) return std::nullopt;
    const auto& keys = it->second;
    auto found = std::lower_bound(keys.begin(), keys.end(), key, Before);
    // The search also stops at the place a missing key would take, hence the comparison. Among
    // scores 90, 70 and 50, the key with 70 is at index 1, position 2.
    if (found == keys.end() || !(*found == key)) return std::nullopt;
    return static_cast<std::int64_t>(found - keys.begin()) + 1;
}

void Rankings::Install(const std::string& leaderboard, std::vector<RankKey> keys) {
    std::unique_lock lock(mutex_);
    // Nothing is sorted here; keys in another order would break the binary searches.
    boards_[leaderboard] = std::move(keys);
}

void Rankings::Move(const std::string& leaderboard, const std::optional<RankKey>& from, const RankKey& to) {
    std::unique_lock lock(mutex_);
    auto it = boards_.find(leaderboard);
    if (it == boards_.end()) return;
    auto& keys = it->second;
    if (from) {
        auto old = std::lower_bound(keys.begin(), keys.end(), *from, Before);
        if (old == keys.end() || !(*old == *from)) {
            // Out of step with the database: forget it and rebuild on the next read.
            boards_.erase(it);
            return;
        }
        keys.erase(old);
    }
    // The old key is gone by now, so the search sees a sorted vector without a second copy of the
    // entry.
    keys.insert(std::lower_bound(keys.begin(), keys.end(), to, Before), to);
}

void Rankings::Drop(const std::string& leaderboard) {
    std::unique_lock lock(mutex_);
    boards_.erase(leaderboard);
}

}  // namespace learning
