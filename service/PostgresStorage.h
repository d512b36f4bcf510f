#pragma once
// The service's database on a PostgreSQL server, for many service processes sharing one
// database: the same schema versioning and migrations as the embedded one, prepared
// statements with bound values only, and the same answers. Leaderboard orders come from
// Redis when one is given (see RedisRankings) and from the database otherwise or whenever
// Redis is down or behind.

#include <memory>
#include <string>

#include "service/SqlStorage.h"

namespace learning {

struct PostgresSettings {
    std::string url;          // "postgresql://…" or "postgres://…", as libpq reads it
    std::string redisUrl;     // empty: leaderboards ranked by the database alone
    std::string redisPrefix = "school:";
    Storage::FaultPoint fault;
};

class PostgresStorage final : public SqlStorage {
public:
    // True for the address forms that select this storage (the rest are SQLite files).
    static bool IsAddress(const std::string& db);
    // The address without a password, for messages and logs.
    static std::string Redacted(const std::string& url);

    // Connects, migrates the schema (one process at a time) and brings every leaderboard's
    // order in Redis up to date with the database. On failure returns null and says why.
    static std::unique_ptr<PostgresStorage> Open(const PostgresSettings& settings, std::string& error);
    static int SchemaVersion();

    ~PostgresStorage() override;
    PostgresStorage(const PostgresStorage&) = delete;
    PostgresStorage& operator=(const PostgresStorage&) = delete;

    // Rebuilds a leaderboard's order in Redis from the database (a no-op without Redis).
    Stored<Nothing> RebuildRanking(const std::string& leaderboard);

    Stored<ScoreEntry> SubmitScore(const ScoreSubmission& submission) override;
    Stored<std::optional<ScoreEntry>> GetScore(const std::string& leaderboard, const std::string& username,
                                               const std::string& student) override;
    Stored<ScorePage> GetPage(const std::string& leaderboard, std::int64_t start, std::int64_t limit) override;
    Stored<Nothing> SubmitScores(const std::vector<ScoreSubmission>& submissions) override;

private:
    struct Impl;
    explicit PostgresStorage(const std::string& url);
    std::unique_ptr<Impl> impl_;
};

}  // namespace learning
