#pragma once
// Leaderboard orders kept in a Redis server, shared by every service process that uses the
// same server: each leaderboard is a sorted set whose members all score 0 and so sort by
// their bytes, which encode the rank key (higher score first, then who reached it first,
// then the entry id). Rank, page and count are then O(log n) for any place.
//
// The database stays the record. Each leaderboard carries a version that every post
// raises in the database and, in the same step, in Redis; a reader trusts what Redis
// answers only when its version equals the database's, and reads the database otherwise.
// Nothing here throws or blocks for long: a Redis that is down answers nothing, and is
// asked again a moment later.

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
        std::optional<std::int64_t> version;  // none while the order is being rebuilt
        std::int64_t count = 0;
        std::vector<std::int64_t> ids;
    };
    // Ids at 0-based places [start, start + limit). Nothing when Redis cannot be reached.
    std::optional<PageRead> Page(const std::string& leaderboard, std::int64_t start, std::int64_t limit);

    struct RankRead {
        std::optional<std::int64_t> version;
        std::optional<std::int64_t> position;  // 1-based; none when the key is not there
    };
    std::optional<RankRead> Position(const std::string& leaderboard, const RankKey& key);

    // Moves entry `key.id` to `key` and raises the version from `previous` to `previous + 1`,
    // answering the entry's 1-based position. Nothing, and no change, when Redis cannot be
    // reached or does not hold version `previous` (then it needs a rebuild).
    std::optional<std::int64_t> Move(const std::string& leaderboard, const RankKey& key, std::int64_t previous);

    // Replaces the order with `keys` (any order) at `version`. While it runs the version is
    // absent, so that readers go to the database.
    bool Rebuild(const std::string& leaderboard, const std::vector<RankKey>& keys, std::int64_t version);
    std::optional<std::optional<std::int64_t>> Version(const std::string& leaderboard);

    // The member text of a key: it sorts in ranking order.
    static std::string Member(const RankKey& key);

private:
    struct Context;
    RedisRankings() = default;
    std::unique_ptr<Context> Lease();
    void Return(std::unique_ptr<Context> context);

    std::string host_, password_, prefix_;
    int port_ = 6379;
    int database_ = 0;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Context>> idle_;
    std::chrono::steady_clock::time_point retryAfter_{};

    friend struct RedisReply;
};

}  // namespace learning
