#pragma once
// The embedded database of the service: one SQLite file in WAL mode, its schema
// versioned and migrated when it is opened. Leaderboard orders are kept in memory beside it.

#include <memory>
#include <string>

#include "service/SqlStorage.h"

namespace learning {

class SqliteDriver;

class SqliteStorage final : public SqlStorage {
public:
    // Opens (creating when missing) and migrates the database file. On failure returns
    // null and says why in `error`.
    static std::unique_ptr<SqliteStorage> Open(const std::string& path, std::string& error);

    // The schema version this build writes.
    static int SchemaVersion();

    // Must be defined where Impl is complete: unique_ptr cannot delete a type that is only
    // declared, so defaulting this here would not compile.
    ~SqliteStorage() override;
    // Deleting the copies also leaves the class without moves, so ownership is passed on through
    // the pointer that Open returns.
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    Stored<ScoreEntry> SubmitScore(const ScoreSubmission& submission) override;
    Stored<std::optional<ScoreEntry>> GetScore(const std::string& leaderboard, const std::string& username,
                                               const std::string& student) override;
    Stored<ScorePage> GetPage(const std::string& leaderboard, std::int64_t start, std::int64_t limit) override;
    Stored<Nothing> SubmitScores(const std::vector<ScoreSubmission>& submissions) override;

private:
    struct Impl;
    explicit SqliteStorage(std::unique_ptr<SqliteDriver> driver);
    std::unique_ptr<Impl> impl_;
};

}  // namespace learning
