#pragma once
// The service's database on a PostgreSQL server, for many service processes sharing one
// database: the same schema versioning and migrations as the embedded one, prepared
// statements with bound values only, and the same answers. Leaderboard orders come from
// Redis when one is given (see RedisRankings) and from the database otherwise or whenever
// Redis is down or behind.

#include <memory>
#include <string>

#include "service/Storage.h"

namespace learning {

struct PostgresSettings {
    std::string url;          // "postgresql://…" or "postgres://…", as libpq reads it
    std::string redisUrl;     // empty: leaderboards ranked by the database alone
    std::string redisPrefix = "school:";
    Storage::FaultPoint fault;
};

class PostgresStorage final : public Storage {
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

    Stored<std::int64_t> CreateAccount(const AccountChanges& changes, bool active) override;
    Stored<Registered> CreateAccountWithMail(const AccountChanges& changes, const CodeMail& activation) override;
    Stored<AccountRecord> GetAccount(std::int64_t id) override;
    Stored<Nothing> UpdateAccount(std::int64_t id, const AccountChanges& changes) override;
    Stored<Nothing> DeleteAccount(std::int64_t id) override;
    Stored<Nothing> SetAccountActive(std::int64_t id, bool active) override;
    Stored<std::vector<LoginCandidate>> FindLogin(const std::string& name) override;
    Stored<std::optional<std::int64_t>> FindByEmail(const std::string& email) override;
    Stored<std::vector<std::string>> FindSimilar(std::size_t checkField, const std::string& value,
                                                 std::size_t returnField) override;

    Stored<Nothing> StoreCode(CodeKind kind, const std::string& digest, std::int64_t account,
                              std::int64_t expiresAt) override;
    Stored<std::optional<std::int64_t>> TakeCode(CodeKind kind, const std::string& digest,
                                                 std::int64_t now) override;
    Stored<std::int64_t> StoreCodeWithMail(const CodeMail& code, std::int64_t account) override;
    Stored<std::vector<QueuedMail>> QueuedMails() override;
    Stored<std::optional<QueuedMail>> GetQueuedMail(std::int64_t id) override;
    Stored<Nothing> DeleteQueuedMail(std::int64_t id) override;

    Stored<ScoreEntry> SubmitScore(const ScoreSubmission& submission) override;
    Stored<std::optional<ScoreEntry>> GetScore(const std::string& leaderboard, const std::string& username,
                                               const std::string& student) override;
    Stored<ScorePage> GetPage(const std::string& leaderboard, std::int64_t start, std::int64_t limit) override;
    Stored<std::int64_t> RefreshEntries(const std::string& username, const EntryRefresh& refresh) override;
    Stored<Nothing> SubmitScores(const std::vector<ScoreSubmission>& submissions) override;

    Stored<Nothing> StoreSession(const std::string& digest, std::int64_t account, std::int64_t expiresAt) override;
    Stored<std::optional<std::int64_t>> SessionAccount(const std::string& digest, std::int64_t now) override;
    Stored<Nothing> EndSessions(std::int64_t account) override;

    Stored<Nothing> SaveCourse(const std::string& account, const std::string& live) override;
    Stored<Nothing> SaveProgress(const StudentProgress& progress) override;
    Stored<std::vector<StudentProgress>> LoadProgress(const std::string& account) override;

private:
    struct Impl;
    explicit PostgresStorage(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace learning
