#pragma once
// The storage both databases share: accounts, codes, the mail queue, sessions, courses and
// progress, written once over a store driver with one table of statements. What a database
// adds of its own — how a leaderboard's order is kept (in memory beside SQLite, in Redis
// beside PostgreSQL) — is left to the storage built on this one.

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/AccountFields.h"
#include "service/Storage.h"
#include "service/StoreDriver.h"

namespace learning {

// Every statement the shared storage runs, for one dialect. Most are one text for both;
// where the dialects differ, the two forms stand side by side where the table is built.
struct SqlStatements {
    explicit SqlStatements(Dialect dialect);

    Dialect dialect;
    // Built from the field table: names come from the table only.
    std::string selectAccount, insertAccount;
    std::vector<std::size_t> insertFields;  // writable, non-password fields in insert order
    std::string accountExists, accountExistsForUpdate, updatePassword, deleteAccount, setActive;
    std::string loginByName, loginByEmail, findByEmail;
    std::string clearProgress, clearCourse;
    std::string purgeCodes, insertCode, findCode, deleteCodes;
    std::string queueMail, queuedMails, queuedMail, deleteMail;
    std::string purgeSessions, insertSession, sessionAccount, endSessions;
    std::string saveCourse, saveProgress, loadProgress;
    std::string refreshEntries;
    // Leaderboard entries: the columns ReadEntry reads (0-12), then the entry's rank key's
    // reached (13) and id (14); the join that gives an entry its badge.
    std::string entryColumns, entryFrom, entryRow, findEntry, updateEntry, insertEntry;
    std::string readVersion, createVersionTable, insertVersion, updateVersion;
    std::string accountColumns;

    // `field = placeholder` as a unique field compares (without regard to ASCII case) or
    // any other field (as text, so that any value asked for is a question, never an error).
    std::string Equals(const AccountField& field, const std::string& placeholder) const;
    std::string AsText(const AccountField& field) const;
    std::string UpdateField(const AccountField& field) const;
    std::string FindTaken(const AccountField& field) const;
    std::string FindSimilar(const AccountField& check, const AccountField& returned) const;
};

// A connection for the calling thread's request, from a pool of idle ones; returned to the
// pool afterwards unless the server dropped it.
class ConnectionPool {
public:
    explicit ConnectionPool(std::unique_ptr<StoreDriver> driver) : driver_(std::move(driver)) {}

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<StoreConnection> c) : pool_(pool), connection_(std::move(c)) {}
        ~Lease() {
            if (connection_) pool_.Keep(std::move(connection_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        explicit operator bool() const { return connection_ != nullptr; }
        StoreConnection& operator*() const { return *connection_; }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<StoreConnection> connection_;
    };

    Lease Acquire(std::string& error);
    void Keep(std::unique_ptr<StoreConnection> connection);
    const StoreDriver& Driver() const { return *driver_; }

private:
    std::unique_ptr<StoreDriver> driver_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<StoreConnection>> idle_;
};

class SqlStorage : public Storage {
public:
    // Steps of multi-step writes call it (see Storage::FaultPoint); set before serving.
    void SetFaultPoint(FaultPoint fault) { fault_ = std::move(fault); }

    Stored<std::int64_t> CreateAccount(const AccountChanges& changes, bool active) final;
    Stored<Registered> CreateAccountWithMail(const AccountChanges& changes, const CodeMail& activation) final;
    Stored<AccountRecord> GetAccount(std::int64_t id) final;
    Stored<Nothing> UpdateAccount(std::int64_t id, const AccountChanges& changes) final;
    Stored<Nothing> DeleteAccount(std::int64_t id) final;
    Stored<Nothing> SetAccountActive(std::int64_t id, bool active) final;
    Stored<std::vector<LoginCandidate>> FindLogin(const std::string& name) final;
    Stored<std::optional<std::int64_t>> FindByEmail(const std::string& email) final;
    Stored<std::vector<std::string>> FindSimilar(std::size_t checkField, const std::string& value,
                                                 std::size_t returnField) final;

    Stored<Nothing> StoreCode(CodeKind kind, const std::string& digest, std::int64_t account,
                              std::int64_t expiresAt) final;
    Stored<std::optional<std::int64_t>> TakeCode(CodeKind kind, const std::string& digest, std::int64_t now) final;
    Stored<std::int64_t> StoreCodeWithMail(const CodeMail& code, std::int64_t account) final;
    Stored<std::vector<QueuedMail>> QueuedMails() final;
    Stored<std::optional<QueuedMail>> GetQueuedMail(std::int64_t id) final;
    Stored<Nothing> DeleteQueuedMail(std::int64_t id) final;

    Stored<std::int64_t> RefreshEntries(const std::string& username, const EntryRefresh& refresh) final;

    Stored<Nothing> StoreSession(const std::string& digest, std::int64_t account, std::int64_t expiresAt) final;
    Stored<std::optional<std::int64_t>> SessionAccount(const std::string& digest, std::int64_t now) final;
    Stored<Nothing> EndSessions(std::int64_t account) final;

    Stored<Nothing> SaveCourse(const std::string& account, const std::string& live) final;
    Stored<Nothing> SaveProgress(const StudentProgress& progress) final;
    Stored<std::vector<StudentProgress>> LoadProgress(const std::string& account) final;

protected:
    explicit SqlStorage(std::unique_ptr<StoreDriver> driver);

    // Brings the schema to the newest of `migrations` (inside one write transaction, after
    // `lock` when given, so that processes starting together migrate one after the other)
    // and checks that every account field is a column. False with the reason in `error`.
    bool Migrate(StoreConnection& c, std::span<const std::string_view> migrations, const char* lock,
                 std::string& error);

    void Fault(const char* step) const {
        if (fault_) fault_(step);
    }

    // An entry from `entryColumns`, starting at column `first`, without its position.
    static ScoreEntry ReadEntry(const Query& q, int first = 0);

    template <class T>
    static Stored<T> Failure(const StoreConnection& c) {
        return Stored<T>::Fail(StoreError::Failed, {}, c.Error());
    }

    ConnectionPool pool_;
    SqlStatements sql_;

private:
    Stored<std::optional<std::size_t>> FindTaken(StoreConnection& c, const AccountChanges& changes,
                                                 std::int64_t self);
    Stored<std::int64_t> InsertAccount(StoreConnection& c, const AccountChanges& changes, bool active);
    Stored<std::int64_t> QueueMail(StoreConnection& c, std::int64_t account, const Mail& mail);
    Stored<Nothing> InsertCode(StoreConnection& c, const CodeMail& code, std::int64_t account);

    FaultPoint fault_;
};

// The lease of a storage call, or the call's failure.
#define SQL_LEASE_OR_FAIL(T)                                                \
    std::string leaseError;                                                 \
    auto lease = pool_.Acquire(leaseError);                                 \
    if (!lease) return Stored<T>::Fail(StoreError::Failed, {}, leaseError); \
    StoreConnection& c = *lease

}  // namespace learning
