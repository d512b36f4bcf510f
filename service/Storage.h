#pragma once
// What the service's scripts need from a database, and nothing more, so that a server
// database can take SQLite's place without touching the scripts.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/Mail.h"

namespace learning {

enum class StoreError {
    None,
    NotFound,
    Duplicate,  // a unique field already holds the value; `field` names it
    Failed,     // the database itself failed; `detail` says how (never shown to clients)
};

template <class T>
struct Stored {
    Stored() = default;
    // A success carrying its value.
    template <class U>
        requires std::constructible_from<T, U&&>
    Stored(U&& v) : value(std::forward<U>(v)) {}

    StoreError error = StoreError::None;
    std::string field;
    std::string detail;
    T value{};

    explicit operator bool() const { return error == StoreError::None; }
    static Stored Fail(StoreError e, std::string f = {}, std::string d = {}) {
        Stored s;
        s.error = e;
        s.field = std::move(f);
        s.detail = std::move(d);
        return s;
    }
};

struct Nothing {};

// One account as stored. `values` runs parallel to AccountFields(); the password slot is
// left empty there because the stored value is a hash that never leaves the service.
struct AccountRecord {
    std::int64_t id = 0;
    bool active = false;
    std::string passwordHash;
    std::vector<std::string> values;
};

// Values to write, by index into AccountFields(). Only writable fields are accepted.
struct AccountChanges {
    std::vector<std::pair<std::size_t, std::string>> values;
    std::optional<std::string> passwordHash;
};

struct LoginCandidate {
    std::int64_t id = 0;
    bool active = false;
    std::string passwordHash;
};

enum class CodeKind { Activation, PasswordReset };

// A one-time code and the mail that carries it, written together: a code without its mail
// could never be used, and a mail without its code would carry a dead link.
struct CodeMail {
    CodeKind kind = CodeKind::Activation;
    std::string digest;
    std::int64_t expiresAt = 0;
    Mail mail;
};

struct Registered {
    std::int64_t account = 0;
    std::int64_t mail = 0;  // id in the mail queue
};

// A score as posted, with the account's avatar codes copied beside it.
struct ScoreSubmission {
    std::string leaderboard, username, student, studentName, country, avatar;
    std::array<std::string, 5> avatars;
    std::int32_t score = 0;
};

struct ScoreEntry {
    std::string leaderboard, username, student, studentName, country, avatar;
    std::array<std::string, 5> avatars;
    std::int32_t score = 0;
    std::int32_t badge = 0;
    std::int64_t position = 0;  // 1 = best
};

struct ScorePage {
    std::int64_t count = 0;  // entries on the whole leaderboard
    std::vector<ScoreEntry> entries;
};

// What entries copy from the parent account; refreshed when the account changes.
struct EntryRefresh {
    std::string country;
    std::array<std::string, 5> studentNames;
    std::array<std::string, 5> avatars;
};

struct StudentProgress {
    std::string account, student, points, course, progress, lastUpdate;
    std::int32_t badges = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    // Called with the name of each step of a multi-step write, before the step after it; tests
    // end the process there to show that a crash at any step loses nothing.
    using FaultPoint = std::function<void(const char* step)>;

    // Accounts. `changes` must hold a password hash and every required field. Ids are drawn at
    // random from 1 to 2^31 - 1 (the client reads them as 32-bit integers), so that knowing one
    // account's id tells nothing of another's; a new account starts without progress or course
    // rows left under its id text.
    virtual Stored<std::int64_t> CreateAccount(const AccountChanges& changes, bool active) = 0;
    // An inactive account, its activation code and the mail carrying it, in one transaction:
    // after a crash either nothing is taken or the mail waits in the queue.
    virtual Stored<Registered> CreateAccountWithMail(const AccountChanges& changes, const CodeMail& activation) = 0;
    virtual Stored<AccountRecord> GetAccount(std::int64_t id) = 0;
    virtual Stored<Nothing> UpdateAccount(std::int64_t id, const AccountChanges& changes) = 0;
    virtual Stored<Nothing> DeleteAccount(std::int64_t id) = 0;
    virtual Stored<Nothing> SetAccountActive(std::int64_t id, bool active) = 0;
    // Accounts whose user name is `name`, then those whose e-mail is `name`.
    virtual Stored<std::vector<LoginCandidate>> FindLogin(const std::string& name) = 0;
    virtual Stored<std::optional<std::int64_t>> FindByEmail(const std::string& email) = 0;
    // The `returnField` values of every account whose `checkField` value equals `value`.
    virtual Stored<std::vector<std::string>> FindSimilar(std::size_t checkField, const std::string& value,
                                                         std::size_t returnField) = 0;

    // One-time codes, kept only as a digest of the code. Taking a code uses it up.
    virtual Stored<Nothing> StoreCode(CodeKind kind, const std::string& digest, std::int64_t account,
                                      std::int64_t expiresAt) = 0;
    virtual Stored<std::optional<std::int64_t>> TakeCode(CodeKind kind, const std::string& digest,
                                                         std::int64_t now) = 0;
    // A code and its mail in one transaction; answers the mail's id in the queue.
    virtual Stored<std::int64_t> StoreCodeWithMail(const CodeMail& code, std::int64_t account) = 0;

    // The mail queue: mails wait here until the outbox has them, so that none is lost when
    // the process stops between the commit and the outbox write.
    virtual Stored<std::vector<QueuedMail>> QueuedMails() = 0;
    virtual Stored<std::optional<QueuedMail>> GetQueuedMail(std::int64_t id) = 0;
    virtual Stored<Nothing> DeleteQueuedMail(std::int64_t id) = 0;

    // Leaderboards: one entry per (leaderboard, username, student), holding the best score.
    virtual Stored<ScoreEntry> SubmitScore(const ScoreSubmission& submission) = 0;
    virtual Stored<std::optional<ScoreEntry>> GetScore(const std::string& leaderboard, const std::string& username,
                                                       const std::string& student) = 0;
    virtual Stored<ScorePage> GetPage(const std::string& leaderboard, std::int64_t start, std::int64_t limit) = 0;
    virtual Stored<std::int64_t> RefreshEntries(const std::string& username, const EntryRefresh& refresh) = 0;
    // Many submissions in one transaction (seeding a database quickly).
    virtual Stored<Nothing> SubmitScores(const std::vector<ScoreSubmission>& submissions) = 0;

    // Sessions a sign-in starts, kept only as a digest of the token the cookie carries.
    virtual Stored<Nothing> StoreSession(const std::string& digest, std::int64_t account, std::int64_t expiresAt) = 0;
    virtual Stored<std::optional<std::int64_t>> SessionAccount(const std::string& digest, std::int64_t now) = 0;
    // Ends every session of the account (its password changed).
    virtual Stored<Nothing> EndSessions(std::int64_t account) = 0;

    // Course and progress uploads, per account and per student.
    virtual Stored<Nothing> SaveCourse(const std::string& account, const std::string& live) = 0;
    virtual Stored<Nothing> SaveProgress(const StudentProgress& progress) = 0;
    virtual Stored<std::vector<StudentProgress>> LoadProgress(const std::string& account) = 0;
};

}  // namespace learning
