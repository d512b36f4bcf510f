#pragma once
// The embedded database of the service: one SQLite file in WAL mode, its schema
// versioned and migrated when it is opened.

#include <memory>
#include <string>

#include "service/Storage.h"

namespace learning {

class SqliteStorage final : public Storage {
public:
    // Opens (creating when missing) and migrates the database file. On failure returns
    // null and says why in `error`.
    static std::unique_ptr<SqliteStorage> Open(const std::string& path, std::string& error);

    // The schema version this build writes.
    static int SchemaVersion();

    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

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

    // Steps of multi-step writes call it (see Storage::FaultPoint); set before serving.
    void SetFaultPoint(FaultPoint fault);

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
    explicit SqliteStorage(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace learning
