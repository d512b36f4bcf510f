#pragma once
// Leaderboard orders kept in a Redis server, shared by every service process that uses the
// same server: each leaderboard is a sorted set whose members all score 0 and so sort by
// their bytes, which encode the rank key (higher score first, then who reached it first,
// then the entry id). Rank, page and count are then O(log n) for any place.
//
// The database stays the record. Each leaderboard carries a stamp ("N:random") that every
// post replaces in the database and, after its commit, in Redis, but only onto the stamp it
// followed; a reader trusts what Redis answers only when its stamp equals the database's, so a
// Redis that is behind, ahead or holds other contents is noticed and rebuilt. Nothing here
// throws or waits for long: a command times out within a fraction of a second, and a Redis
// that failed is not asked again for a while.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/Rankings.h"

struct redisContext;

namespace learning {

class RedisRankings {
public:
    // `url`: "redis://[:PASSWORD@]HOST:PORT[/DB]". Keys are written under `prefix`, so that
    // several services may share one server. Null with a reason for a malformed address;
    // a server that does not answer yet is not an error.
    static std::unique_ptr<RedisRankings> Create(const std::string& url, std::string prefix, std::string& error);
    // The address without its password, for messages.
    static std::string Redacted(const std::string& url);

    ~RedisRankings();
    RedisRankings(const RedisRankings&) = delete;
    RedisRankings& operator=(const RedisRankings&) = delete;

    struct PageRead {
        std::optional<std::string> version;  // the stamp; none before the first rebuild
        std::int64_t count = 0;
        std::vector<std::int64_t> ids;
    };
    // Ids at 0-based places [start, start + limit). Nothing when Redis cannot be reached.
    std::optional<PageRead> Page(const std::string& leaderboard, std::int64_t start, std::int64_t limit);

    struct RankRead {
        std::optional<std::string> version;
        std::optional<std::int64_t> position;  // 1-based; none when the key is not there
    };
    std::optional<RankRead> Position(const std::string& leaderboard, const RankKey& key);

    // Moves entry `key.id` to `key` and replaces the stamp `previous` by `next`, answering the
    // entry's 1-based position. Nothing, and no change, when Redis cannot be reached or does
    // not hold `previous` (then it needs a rebuild).
    std::optional<std::int64_t> Move(const std::string& leaderboard, const RankKey& key, const std::string& previous,
                                     const std::string& next);
    // Moves every entry of `keys` as Move does, in one step, from `previous` to `next`.
    bool MoveAll(const std::string& leaderboard, const std::vector<RankKey>& keys, const std::string& previous,
                 const std::string& next);

    // Replaces the order with `keys` (any order) at `stamp`. The new order is written aside
    // and put in place in one step, so that readers and posts meanwhile see the old one whole.
    bool Rebuild(const std::string& leaderboard, const std::vector<RankKey>& keys, const std::string& stamp);
    // The stamp: nothing when Redis cannot be reached, an empty optional when it has none.
    std::optional<std::optional<std::string>> Version(const std::string& leaderboard);

    // How long a Redis that failed is left alone.
    static constexpr std::chrono::milliseconds kPause{2000};

    // The member text of a key: it sorts in ranking order.
    static std::string Member(const RankKey& key);

private:
    struct Context;
    RedisRankings() = default;
    std::unique_ptr<Context> Lease();
    void Return(std::unique_ptr<Context> context);
    void Failed();

    std::string host_, password_, prefix_;
    int port_ = 6379;
    int database_ = 0;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Context>> idle_;
    std::chrono::steady_clock::time_point retryAfter_{};

    friend struct RedisReply;
};

}  // namespace learning
