#pragma once
// The order of every loaded leaderboard, kept in memory so that a page anywhere in a long
// leaderboard, and any entry's position, are found without walking the entries before it.
// The database stays the record; this is rebuilt from it whenever in doubt. Callers keep
// it in step by changing it only while they hold the database's write lock.

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace learning {

struct RankKey {
    std::int64_t score = 0;
    std::int64_t reached = 0;  // ties go to whoever reached the score first
    std::int64_t id = 0;

    bool operator==(const RankKey&) const = default;
};

class Rankings {
public:
    // True when `a` ranks above `b`.
    static bool Before(const RankKey& a, const RankKey& b);

    bool Loaded(const std::string& leaderboard) const;
    // Ids of the entries at 0-based places [start, start + limit) and the entry count;
    // false when the leaderboard is not loaded.
    bool Page(const std::string& leaderboard, std::int64_t start, std::int64_t limit,
              std::vector<std::int64_t>& ids, std::int64_t& count) const;
    // 1-based position of the entry; nothing when not loaded or not there.
    std::optional<std::int64_t> Position(const std::string& leaderboard, const RankKey& key) const;

    // `keys` in ranking order.
    void Install(const std::string& leaderboard, std::vector<RankKey> keys);
    // Moves an entry from its old key (none for a new entry) to its new one; nothing
    // happens for a leaderboard that is not loaded.
    void Move(const std::string& leaderboard, const std::optional<RankKey>& from, const RankKey& to);
    void Drop(const std::string& leaderboard);

private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::vector<RankKey>> boards_;
};

}  // namespace learning
