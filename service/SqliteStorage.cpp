#include "service/SqliteStorage.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>

#include "service/AccountFields.h"
#include "service/Rankings.h"
#include "service/WireText.h"

namespace learning {
namespace {

// Each entry moves the schema one version on; entries are never edited once released,
// only appended, so that every older database can be brought up to date.
constexpr std::string_view kMigrations[] = {
    R"sql(
CREATE TABLE accounts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  username TEXT NOT NULL COLLATE NOCASE,
  password TEXT NOT NULL,
  email TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  country TEXT NOT NULL DEFAULT '',
  students TEXT NOT NULL DEFAULT '0',
  marketing TEXT NOT NULL DEFAULT '0',
  referer TEXT NOT NULL DEFAULT '0',
  device TEXT NOT NULL DEFAULT ' ',
  student1 TEXT NOT NULL DEFAULT ' ',
  student2 TEXT NOT NULL DEFAULT ' ',
  student3 TEXT NOT NULL DEFAULT ' ',
  student4 TEXT NOT NULL DEFAULT ' ',
  student5 TEXT NOT NULL DEFAULT ' ',
  avatar1 TEXT NOT NULL DEFAULT '0,0,0,0,0',
  avatar2 TEXT NOT NULL DEFAULT '0,0,0,0,0',
  avatar3 TEXT NOT NULL DEFAULT '0,0,0,0,0',
  avatar4 TEXT NOT NULL DEFAULT '0,0,0,0,0',
  avatar5 TEXT NOT NULL DEFAULT '0,0,0,0,0',
  studentActive1 TEXT NOT NULL DEFAULT '0',
  studentActive2 TEXT NOT NULL DEFAULT '0',
  studentActive3 TEXT NOT NULL DEFAULT '0',
  studentActive4 TEXT NOT NULL DEFAULT '0',
  studentActive5 TEXT NOT NULL DEFAULT '0',
  custominfo TEXT NOT NULL DEFAULT '',
  isactive INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX accounts_username ON accounts(username);
CREATE UNIQUE INDEX accounts_email ON accounts(email) WHERE email <> '';
CREATE TABLE codes (
  digest TEXT PRIMARY KEY,
  kind INTEGER NOT NULL,
  account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  expires INTEGER NOT NULL
);
CREATE INDEX codes_account ON codes(account);
CREATE TABLE scores (
  id INTEGER PRIMARY KEY,
  leaderboard TEXT NOT NULL,
  username TEXT NOT NULL,
  student TEXT NOT NULL,
  score INTEGER NOT NULL,
  reached INTEGER NOT NULL,
  student_name TEXT NOT NULL,
  country TEXT NOT NULL,
  avatar TEXT NOT NULL,
  avatar1 TEXT NOT NULL,
  avatar2 TEXT NOT NULL,
  avatar3 TEXT NOT NULL,
  avatar4 TEXT NOT NULL,
  avatar5 TEXT NOT NULL,
  UNIQUE (leaderboard, username, student)
);
CREATE INDEX scores_rank ON scores(leaderboard, score DESC, reached, id);
CREATE INDEX scores_user ON scores(username);
CREATE TABLE leaderboards (name TEXT PRIMARY KEY, entries INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE courses (account TEXT PRIMARY KEY, live TEXT NOT NULL, last_update TEXT NOT NULL);
CREATE TABLE progress (
  account TEXT NOT NULL,
  student TEXT NOT NULL,
  points TEXT NOT NULL,
  course TEXT NOT NULL,
  progress TEXT NOT NULL,
  badges INTEGER NOT NULL,
  last_update TEXT NOT NULL,
  PRIMARY KEY (account, student)
);
)sql",
    R"sql(
CREATE TABLE mails (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  recipient TEXT NOT NULL,
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  link TEXT NOT NULL
);
CREATE INDEX mails_account ON mails(account);
)sql",
    R"sql(
CREATE TABLE sessions (
  digest TEXT PRIMARY KEY,
  account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  expires INTEGER NOT NULL
);
CREATE INDEX sessions_account ON sessions(account);
)sql",
};

constexpr int kLatestVersion = static_cast<int>(std::size(kMigrations));

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

class Connection {
public:
    explicit Connection(sqlite3* db) : db_(db) {}
    ~Connection() {
        for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return db_; }
    std::string Error() const { return sqlite3_errmsg(db_); }

    // Statements are prepared once per connection and reused; their text never holds a
    // value, so the cache stays as small as the set of statements the service has.
    sqlite3_stmt* Prepare(const std::string& sql) {
        auto it = cache_.find(sql);
        if (it != cache_.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK) {
            return nullptr;
        }
        cache_.emplace(sql, stmt);
        return stmt;
    }

    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// One use of a prepared statement; resets it when done so the connection can reuse it.
class Query {
public:
    Query(Connection& connection, const std::string& sql) : stmt_(connection.Prepare(sql)) {}
    ~Query() {
        if (stmt_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool Ready() const { return stmt_ != nullptr && ok_; }

    Query& Bind(int index, std::string_view text) {
        if (stmt_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
                         SQLITE_OK)
            ok_ = false;
        return *this;
    }
    Query& Bind(int index, std::int64_t number) {
        if (stmt_ && sqlite3_bind_int64(stmt_, index, number) != SQLITE_OK) ok_ = false;
        return *this;
    }

    // True while rows come; `Done()` tells a clean end from a failure afterwards.
    bool Next() {
        if (!Ready()) return false;
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) ok_ = false;
        done_ = rc == SQLITE_DONE;
        return false;
    }
    // Runs a statement that returns no rows.
    bool Run() {
        while (Next()) {
        }
        return done_;
    }
    bool Done() const { return done_; }

    std::string Text(int column) const {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    sqlite3_stmt* stmt_;
    bool ok_ = true;
    bool done_ = false;
};

class Transaction {
public:
    Transaction(Connection& connection, bool write) : connection_(connection) {
        open_ = connection_.Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~Transaction() {
        if (open_) connection_.Exec("ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Open() const { return open_; }
    bool Commit() {
        if (!open_) return false;
        open_ = false;
        if (connection_.Exec("COMMIT")) return true;
        connection_.Exec("ROLLBACK");
        return false;
    }

private:
    Connection& connection_;
    bool open_ = false;
};

template <class T>
Stored<T> Failure(Connection& connection) {
    return Stored<T>::Fail(StoreError::Failed, {}, connection.Error());
}

std::unique_ptr<Connection> OpenConnection(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    auto connection = std::make_unique<Connection>(db);
    if (rc != SQLITE_OK) {
        error = db ? connection->Error() : "out of memory";
        return nullptr;
    }
    sqlite3_busy_timeout(db, 10000);
    sqlite3_extended_result_codes(db, 1);
    if (!connection->Exec("PRAGMA foreign_keys = ON") || !connection->Exec("PRAGMA synchronous = NORMAL")) {
        error = connection->Error();
        return nullptr;
    }
    return connection;
}

std::int64_t NowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Ties on a leaderboard go to whoever reached the score first; the clock is made strictly
// increasing so that two posts in the same microsecond still have an order.
std::int64_t NextReached() {
    static std::atomic<std::int64_t> last{0};
    using namespace std::chrono;
    std::int64_t now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    std::int64_t previous = last.load();
    std::int64_t next = 0;
    do {
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

const std::string kEntryColumns =
    "s.leaderboard, s.username, s.student, s.student_name, s.country, s.avatar, s.avatar1, s.avatar2, "
    "s.avatar3, s.avatar4, s.avatar5, s.score, coalesce(p.badges, 0), s.reached, s.id";
const std::string kEntryFrom =
    " FROM scores s LEFT JOIN progress p ON p.account = s.username AND p.student = s.student";

ScoreEntry ReadEntry(const Query& q) {
    ScoreEntry e;
    e.leaderboard = q.Text(0);
    e.username = q.Text(1);
    e.student = q.Text(2);
    e.studentName = q.Text(3);
    e.country = q.Text(4);
    e.avatar = q.Text(5);
    for (int i = 0; i < 5; ++i) e.avatars[static_cast<std::size_t>(i)] = q.Text(6 + i);
    e.score = static_cast<std::int32_t>(q.Int(11));
    e.badge = static_cast<std::int32_t>(q.Int(12));
    return e;
}

}  // namespace

struct SqliteStorage::Impl {
    std::string path;
    std::mutex mutex;
    std::vector<std::unique_ptr<Connection>> idle;
    Rankings rankings;
    // A reader of a leaderboard takes the in-memory order and the rows in one step under the
    // shared side; a writer moves the order and commits under the exclusive side. So a reader
    // sees either both the old order and the old rows or both the new ones, never a mix.
    // Taken only by code that holds no database write lock yet waits for none, or the two
    // locks could wait for each other.
    std::shared_mutex visible;
    FaultPoint fault;

    void Fault(const char* step) const {
        if (fault) fault(step);
    }

    // SQL built once from the field table: names come from the table only.
    std::string selectAccount;
    std::string insertAccount;
    std::vector<std::size_t> insertFields;  // writable, non-password fields in insert order

    // A connection for the calling thread's request; returned to the pool afterwards.
    class Lease {
    public:
        Lease(Impl& impl, std::unique_ptr<Connection> c) : impl_(impl), connection_(std::move(c)) {}
        ~Lease() {
            if (!connection_) return;
            std::lock_guard lock(impl_.mutex);
            impl_.idle.push_back(std::move(connection_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        explicit operator bool() const { return connection_ != nullptr; }
        Connection& operator*() const { return *connection_; }

    private:
        Impl& impl_;
        std::unique_ptr<Connection> connection_;
    };

    Lease Acquire(std::string& error) {
        {
            std::lock_guard lock(mutex);
            if (!idle.empty()) {
                auto c = std::move(idle.back());
                idle.pop_back();
                return Lease(*this, std::move(c));
            }
        }
        return Lease(*this, OpenConnection(path, error));
    }

    void BuildStatements() {
        const auto fields = AccountFields();
        std::string columns = "id, isactive, password";
        std::string insertColumns;
        std::string placeholders;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto& f = fields[i];
            if (!f.Writable() || f.kind == FieldKind::Password) continue;
            columns += ", " + Quoted(f.name);
            insertColumns += Quoted(f.name) + ", ";
            placeholders += "?, ";
            insertFields.push_back(i);
        }
        selectAccount = "SELECT " + columns + " FROM accounts WHERE id = ?";
        insertAccount = "INSERT INTO accounts (" + insertColumns + "password, isactive, id) VALUES (" + placeholders +
                        "?, ?, ?)";
    }

    // Which unique field of `changes` is already held by another account (or -1).
    Stored<std::optional<std::size_t>> FindTaken(Connection& c, const AccountChanges& changes, std::int64_t self) {
        const auto fields = AccountFields();
        for (const auto& [index, value] : changes.values) {
            if (!fields[index].unique || value.empty()) continue;
            Query q(c, "SELECT id FROM accounts WHERE " + Quoted(fields[index].name) + " = ? AND id <> ? LIMIT 1");
            q.Bind(1, value).Bind(2, self);
            if (q.Next()) return index;
            if (!q.Done()) return Failure<std::optional<std::size_t>>(c);
        }
        return {};
    }

    // Position by counting the entries ahead; used while a leaderboard is not loaded.
    Stored<std::int64_t> CountedPosition(Connection& c, std::int64_t id) {
        Query q(c,
                "SELECT 1 + (SELECT count(*) FROM scores WHERE leaderboard = t.leaderboard AND score > t.score)"
                " + (SELECT count(*) FROM scores WHERE leaderboard = t.leaderboard AND score = t.score"
                " AND reached < t.reached)"
                " + (SELECT count(*) FROM scores WHERE leaderboard = t.leaderboard AND score = t.score"
                " AND reached = t.reached AND id < t.id)"
                " FROM scores t WHERE t.id = ?");
        q.Bind(1, id);
        if (!q.Next()) return Failure<std::int64_t>(c);
        return q.Int(0);
    }

    // The entry's row, without its position. Nothing when there is no such row.
    Stored<std::optional<ScoreEntry>> EntryRow(Connection& c, std::int64_t id) {
        Query q(c, "SELECT " + kEntryColumns + kEntryFrom + " WHERE s.id = ?");
        q.Bind(1, id);
        if (!q.Next()) {
            if (q.Done()) return {};
            return Failure<std::optional<ScoreEntry>>(c);
        }
        return ReadEntry(q);
    }

    Stored<std::optional<ScoreEntry>> RankedEntry(Connection& c, const std::string& leaderboard, const RankKey& key) {
        auto row = EntryRow(c, key.id);
        if (!row || !row.value) return row;
        if (auto position = rankings.Position(leaderboard, key)) {
            row.value->position = *position;
            return row;
        }
        auto counted = CountedPosition(c, key.id);
        if (!counted) return Stored<std::optional<ScoreEntry>>::Fail(counted.error, {}, counted.detail);
        row.value->position = counted.value;
        return row;
    }

    struct Submitted {
        std::optional<RankKey> from;
        RankKey to;
    };

    // Keeps the better of the stored and the posted score; the shown texts follow the
    // latest post. Says where the entry moved in the ranking.
    Stored<Submitted> Submit(Connection& c, const ScoreSubmission& s) {
        const std::int64_t now = NextReached();
        Query find(c, "SELECT id, score, reached FROM scores WHERE leaderboard = ? AND username = ? AND student = ?");
        find.Bind(1, s.leaderboard).Bind(2, s.username).Bind(3, s.student);
        if (find.Next()) {
            const RankKey old{find.Int(1), find.Int(2), find.Int(0)};
            const bool better = s.score > old.score;
            Query update(c,
                         "UPDATE scores SET student_name = ?, country = ?, avatar = ?, avatar1 = ?, avatar2 = ?,"
                         " avatar3 = ?, avatar4 = ?, avatar5 = ?, score = ?, reached = ? WHERE id = ?");
            update.Bind(1, s.studentName).Bind(2, s.country).Bind(3, s.avatar);
            for (int i = 0; i < 5; ++i) update.Bind(4 + i, s.avatars[static_cast<std::size_t>(i)]);
            const RankKey next = better ? RankKey{s.score, now, old.id} : old;
            update.Bind(9, next.score).Bind(10, next.reached).Bind(11, old.id);
            if (!update.Run()) return Failure<Submitted>(c);
            return Submitted{old, next};
        }
        if (!find.Done()) return Failure<Submitted>(c);
        Query insert(c,
                     "INSERT INTO scores (leaderboard, username, student, score, reached, student_name, country,"
                     " avatar, avatar1, avatar2, avatar3, avatar4, avatar5)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.Bind(1, s.leaderboard).Bind(2, s.username).Bind(3, s.student).Bind(4, std::int64_t{s.score});
        insert.Bind(5, now).Bind(6, s.studentName).Bind(7, s.country).Bind(8, s.avatar);
        for (int i = 0; i < 5; ++i) insert.Bind(9 + i, s.avatars[static_cast<std::size_t>(i)]);
        if (!insert.Run()) return Failure<Submitted>(c);
        const std::int64_t id = sqlite3_last_insert_rowid(c.db());
        Query count(c,
                    "INSERT INTO leaderboards (name, entries) VALUES (?, 1)"
                    " ON CONFLICT (name) DO UPDATE SET entries = entries + 1");
        count.Bind(1, s.leaderboard);
        if (!count.Run()) return Failure<Submitted>(c);
        return Submitted{std::nullopt, RankKey{s.score, now, id}};
    }

    // Inside the caller's write transaction.
    Stored<std::int64_t> InsertAccount(Connection& c, const AccountChanges& changes, bool active) {
        const auto fields = AccountFields();
        for (const auto& [index, value] : changes.values) {
            if (index >= fields.size() || !fields[index].Writable() || fields[index].kind == FieldKind::Password)
                return Stored<std::int64_t>::Fail(StoreError::Failed, {}, "field cannot be written");
        }
        if (!changes.passwordHash) return Stored<std::int64_t>::Fail(StoreError::Failed, {}, "no password hash");
        auto taken = FindTaken(c, changes, 0);
        if (!taken) return Stored<std::int64_t>::Fail(taken.error, {}, taken.detail);
        if (taken.value)
            return Stored<std::int64_t>::Fail(StoreError::Duplicate, std::string(fields[*taken.value].name));
        Query insert(c, insertAccount);
        int slot = 1;
        for (std::size_t index : insertFields) {
            std::string_view value = fields[index].defaultValue;
            for (const auto& change : changes.values) {
                if (change.first == index) value = change.second;
            }
            insert.Bind(slot++, value);
        }
        insert.Bind(slot, *changes.passwordHash);
        insert.Bind(slot + 1, std::int64_t{active ? 1 : 0});
        // The write transaction keeps every other writer out, so a free id stays free.
        std::int64_t id = 0;
        for (int attempt = 0; id == 0; ++attempt) {
            if (attempt == 32) return Stored<std::int64_t>::Fail(StoreError::Failed, {}, "no free account id found");
            const std::int64_t candidate = NewAccountId();
            Query used(c, "SELECT 1 FROM accounts WHERE id = ?");
            used.Bind(1, candidate);
            if (used.Next()) continue;
            if (!used.Done()) return Failure<std::int64_t>(c);
            id = candidate;
        }
        insert.Bind(slot + 2, id);
        if (!insert.Run()) return Failure<std::int64_t>(c);
        const std::string text = std::to_string(id);
        for (const char* sql : {"DELETE FROM progress WHERE account = ?", "DELETE FROM courses WHERE account = ?"}) {
            Query clear(c, sql);
            clear.Bind(1, text);
            if (!clear.Run()) return Failure<std::int64_t>(c);
        }
        return id;
    }

    Stored<std::int64_t> QueueMail(Connection& c, std::int64_t account, const Mail& mail) {
        Query q(c, "INSERT INTO mails (account, kind, recipient, subject, body, link) VALUES (?, ?, ?, ?, ?, ?)");
        q.Bind(1, account).Bind(2, mail.kind).Bind(3, mail.to).Bind(4, mail.subject).Bind(5, mail.body);
        q.Bind(6, mail.link);
        if (!q.Run()) return Failure<std::int64_t>(c);
        return sqlite3_last_insert_rowid(c.db());
    }

    Stored<Nothing> InsertCode(Connection& c, const CodeMail& code, std::int64_t account) {
        Query purge(c, "DELETE FROM codes WHERE expires <= ?");
        purge.Bind(1, NowSeconds());
        if (!purge.Run()) return Failure<Nothing>(c);
        Query q(c, "INSERT INTO codes (digest, kind, account, expires) VALUES (?, ?, ?, ?)");
        q.Bind(1, code.digest).Bind(2, static_cast<std::int64_t>(code.kind)).Bind(3, account).Bind(4, code.expiresAt);
        if (!q.Run()) return Failure<Nothing>(c);
        return {};
    }

    // Loads a leaderboard's order from the database. Runs under the write lock, so that
    // no write can land between reading the order and installing it.
    Stored<bool> LoadRanking(Connection& c, const std::string& leaderboard) {
        Transaction tx(c, true);
        if (!tx.Open()) return Failure<bool>(c);
        if (rankings.Loaded(leaderboard)) return true;
        {
            Query exists(c, "SELECT 1 FROM leaderboards WHERE name = ?");
            exists.Bind(1, leaderboard);
            if (!exists.Next()) {
                // Unknown names are not remembered: anyone can ask for any name.
                if (exists.Done()) return false;
                return Failure<bool>(c);
            }
        }
        std::vector<RankKey> keys;
        Query q(c, "SELECT score, reached, id FROM scores WHERE leaderboard = ? ORDER BY score DESC, reached, id");
        q.Bind(1, leaderboard);
        while (q.Next()) keys.push_back({q.Int(0), q.Int(1), q.Int(2)});
        if (!q.Done()) return Failure<bool>(c);
        rankings.Install(leaderboard, std::move(keys));
        return true;
    }
};

SqliteStorage::SqliteStorage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqliteStorage::~SqliteStorage() = default;

int SqliteStorage::SchemaVersion() { return kLatestVersion; }

std::unique_ptr<SqliteStorage> SqliteStorage::Open(const std::string& path, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->BuildStatements();
    auto connection = OpenConnection(path, error);
    if (!connection) return nullptr;
    Connection& c = *connection;
    // SQLite quietly opens a file it may not write read-only, and every write would fail
    // later, one request at a time.
    if (sqlite3_db_readonly(c.db(), "main") == 1) {
        error = "the file cannot be written (" + std::string(std::strerror(EACCES)) + ")";
        return nullptr;
    }

    {
        Query wal(c, "PRAGMA journal_mode = WAL");
        if (!wal.Next() || wal.Text(0) != "wal") {
            error = "the database cannot use write-ahead logging: " + c.Error();
            return nullptr;
        }
    }

    Transaction tx(c, true);
    if (!tx.Open() || !c.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) {
        error = c.Error();
        return nullptr;
    }
    int version = 0;
    bool hasRow = false;
    {
        Query q(c, "SELECT version FROM schema_version");
        if (q.Next()) {
            version = static_cast<int>(q.Int(0));
            hasRow = true;
        } else if (!q.Done()) {
            error = c.Error();
            return nullptr;
        }
    }
    if (version > kLatestVersion) {
        error = "the database has schema version " + std::to_string(version) + ", newer than this service's " +
                std::to_string(kLatestVersion);
        return nullptr;
    }
    for (int v = version; v < kLatestVersion; ++v) {
        std::string script(kMigrations[v]);
        if (!c.Exec(script.c_str())) {
            error = "migration to schema version " + std::to_string(v + 1) + " failed: " + c.Error();
            return nullptr;
        }
    }
    if (version != kLatestVersion) {
        Query q(c, hasRow ? "UPDATE schema_version SET version = ?" : "INSERT INTO schema_version VALUES (?)");
        q.Bind(1, std::int64_t{kLatestVersion});
        if (!q.Run()) {
            error = c.Error();
            return nullptr;
        }
    }
    if (!tx.Commit()) {
        error = c.Error();
        return nullptr;
    }

    // Every field the scripts may name must be a real column, or statements would fail
    // at request time instead of now.
    {
        std::vector<std::string> columns;
        Query q(c, "SELECT name FROM pragma_table_info('accounts')");
        while (q.Next()) columns.push_back(q.Text(0));
        for (const auto& field : AccountFields()) {
            bool found = std::any_of(columns.begin(), columns.end(), [&](const std::string& name) {
                return sqlite3_stricmp(name.c_str(), std::string(field.name).c_str()) == 0;
            });
            if (!found) {
                error = "the accounts table has no column " + std::string(field.name);
                return nullptr;
            }
        }
    }

    impl->idle.push_back(std::move(connection));
    return std::unique_ptr<SqliteStorage>(new SqliteStorage(std::move(impl)));
}

#define LEASE_OR_FAIL(T)                                          \
    std::string leaseError;                                       \
    auto lease = impl_->Acquire(leaseError);                      \
    if (!lease) return Stored<T>::Fail(StoreError::Failed, {}, leaseError); \
    Connection& c = *lease

Stored<std::int64_t> SqliteStorage::CreateAccount(const AccountChanges& changes, bool active) {
    LEASE_OR_FAIL(std::int64_t);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<std::int64_t>(c);
    auto created = impl_->InsertAccount(c, changes, active);
    if (!created) return created;
    if (!tx.Commit()) return Failure<std::int64_t>(c);
    return created.value;
}

Stored<AccountRecord> SqliteStorage::GetAccount(std::int64_t id) {
    LEASE_OR_FAIL(AccountRecord);
    Query q(c, impl_->selectAccount);
    q.Bind(1, id);
    if (!q.Next()) {
        if (q.Done()) return Stored<AccountRecord>::Fail(StoreError::NotFound);
        return Failure<AccountRecord>(c);
    }
    const auto fields = AccountFields();
    AccountRecord record;
    record.id = q.Int(0);
    record.active = q.Int(1) != 0;
    record.passwordHash = q.Text(2);
    record.values.resize(fields.size());
    int column = 3;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        switch (fields[i].kind) {
            case FieldKind::Id: record.values[i] = std::to_string(record.id); break;
            case FieldKind::Active: record.values[i] = record.active ? "1" : "0"; break;
            case FieldKind::Password: break;
            default: record.values[i] = q.Text(column++); break;
        }
    }
    return record;
}

Stored<Nothing> SqliteStorage::UpdateAccount(std::int64_t id, const AccountChanges& changes) {
    LEASE_OR_FAIL(Nothing);
    const auto fields = AccountFields();
    for (const auto& [index, value] : changes.values) {
        if (index >= fields.size() || !fields[index].Writable() || fields[index].kind == FieldKind::Password)
            return Stored<Nothing>::Fail(StoreError::Failed, {}, "field cannot be written");
    }
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<Nothing>(c);
    {
        Query exists(c, "SELECT 1 FROM accounts WHERE id = ?");
        exists.Bind(1, id);
        if (!exists.Next()) {
            if (exists.Done()) return Stored<Nothing>::Fail(StoreError::NotFound);
            return Failure<Nothing>(c);
        }
    }
    auto taken = impl_->FindTaken(c, changes, id);
    if (!taken) return Stored<Nothing>::Fail(taken.error, {}, taken.detail);
    if (taken.value) return Stored<Nothing>::Fail(StoreError::Duplicate, std::string(fields[*taken.value].name));
    for (const auto& [index, value] : changes.values) {
        Query q(c, "UPDATE accounts SET " + Quoted(fields[index].name) + " = ? WHERE id = ?");
        q.Bind(1, value).Bind(2, id);
        if (!q.Run()) return Failure<Nothing>(c);
    }
    if (changes.passwordHash) {
        Query q(c, "UPDATE accounts SET password = ? WHERE id = ?");
        q.Bind(1, *changes.passwordHash).Bind(2, id);
        if (!q.Run()) return Failure<Nothing>(c);
    }
    if (!tx.Commit()) return Failure<Nothing>(c);
    return {};
}

Stored<Nothing> SqliteStorage::DeleteAccount(std::int64_t id) {
    LEASE_OR_FAIL(Nothing);
    Query q(c, "DELETE FROM accounts WHERE id = ?");
    q.Bind(1, id);
    if (!q.Run()) return Failure<Nothing>(c);
    if (sqlite3_changes(c.db()) == 0) return Stored<Nothing>::Fail(StoreError::NotFound);
    return {};
}

Stored<Nothing> SqliteStorage::SetAccountActive(std::int64_t id, bool active) {
    LEASE_OR_FAIL(Nothing);
    Query q(c, "UPDATE accounts SET isactive = ? WHERE id = ?");
    q.Bind(1, std::int64_t{active ? 1 : 0}).Bind(2, id);
    if (!q.Run()) return Failure<Nothing>(c);
    if (sqlite3_changes(c.db()) == 0) return Stored<Nothing>::Fail(StoreError::NotFound);
    return {};
}

Stored<std::vector<LoginCandidate>> SqliteStorage::FindLogin(const std::string& name) {
    LEASE_OR_FAIL(std::vector<LoginCandidate>);
    std::vector<LoginCandidate> found;
    for (const char* sql : {"SELECT id, isactive, password FROM accounts WHERE username = ?1",
                            "SELECT id, isactive, password FROM accounts WHERE email = ?1 AND email <> ''"
                            " AND username <> ?1"}) {
        Query q(c, sql);
        q.Bind(1, name);
        while (q.Next()) found.push_back({q.Int(0), q.Int(1) != 0, q.Text(2)});
        if (!q.Done()) return Failure<std::vector<LoginCandidate>>(c);
    }
    return found;
}

Stored<std::optional<std::int64_t>> SqliteStorage::FindByEmail(const std::string& email) {
    LEASE_OR_FAIL(std::optional<std::int64_t>);
    Query q(c, "SELECT id FROM accounts WHERE email = ? AND email <> '' LIMIT 1");
    q.Bind(1, email);
    if (q.Next()) return q.Int(0);
    if (!q.Done()) return Failure<std::optional<std::int64_t>>(c);
    return {};
}

Stored<std::vector<std::string>> SqliteStorage::FindSimilar(std::size_t checkField, const std::string& value,
                                                            std::size_t returnField) {
    LEASE_OR_FAIL(std::vector<std::string>);
    const auto fields = AccountFields();
    if (checkField >= fields.size() || returnField >= fields.size() ||
        fields[checkField].kind == FieldKind::Password || fields[returnField].kind == FieldKind::Password)
        return Stored<std::vector<std::string>>::Fail(StoreError::Failed, {}, "field cannot be compared");
    Query q(c, "SELECT " + Quoted(fields[returnField].name) + " FROM accounts WHERE " +
                   Quoted(fields[checkField].name) + " = ? ORDER BY username, id");
    q.Bind(1, value);
    std::vector<std::string> values;
    while (q.Next()) values.push_back(q.Text(0));
    if (!q.Done()) return Failure<std::vector<std::string>>(c);
    return values;
}

Stored<Nothing> SqliteStorage::StoreCode(CodeKind kind, const std::string& digest, std::int64_t account,
                                         std::int64_t expiresAt) {
    LEASE_OR_FAIL(Nothing);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<Nothing>(c);
    Query purge(c, "DELETE FROM codes WHERE expires <= ?");
    purge.Bind(1, NowSeconds());
    if (!purge.Run()) return Failure<Nothing>(c);
    Query q(c, "INSERT INTO codes (digest, kind, account, expires) VALUES (?, ?, ?, ?)");
    q.Bind(1, digest).Bind(2, static_cast<std::int64_t>(kind)).Bind(3, account).Bind(4, expiresAt);
    if (!q.Run()) return Failure<Nothing>(c);
    if (!tx.Commit()) return Failure<Nothing>(c);
    return {};
}

Stored<std::optional<std::int64_t>> SqliteStorage::TakeCode(CodeKind kind, const std::string& digest,
                                                            std::int64_t now) {
    LEASE_OR_FAIL(std::optional<std::int64_t>);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<std::optional<std::int64_t>>(c);
    std::optional<std::int64_t> account;
    {
        Query q(c, "SELECT account FROM codes WHERE digest = ? AND kind = ? AND expires > ?");
        q.Bind(1, digest).Bind(2, static_cast<std::int64_t>(kind)).Bind(3, now);
        if (q.Next()) account = q.Int(0);
        else if (!q.Done()) return Failure<std::optional<std::int64_t>>(c);
    }
    if (!account) return {};
    // One use ends every code of that kind the account holds: an older link must not
    // undo what the newer one did.
    Query q(c, "DELETE FROM codes WHERE account = ? AND kind = ?");
    q.Bind(1, *account).Bind(2, static_cast<std::int64_t>(kind));
    if (!q.Run() || !tx.Commit()) return Failure<std::optional<std::int64_t>>(c);
    return account;
}

Stored<ScoreEntry> SqliteStorage::SubmitScore(const ScoreSubmission& submission) {
    LEASE_OR_FAIL(ScoreEntry);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<ScoreEntry>(c);
    auto moved = impl_->Submit(c, submission);
    if (!moved) return Stored<ScoreEntry>::Fail(moved.error, {}, moved.detail);
    auto entry = impl_->EntryRow(c, moved.value.to.id);
    if (!entry || !entry.value) return Failure<ScoreEntry>(c);
    // A leaderboard not loaded yet (or found out of step) is loaded now, inside this write,
    // rather than counting the entries ahead of each post: its order then gives every later
    // post its place at once.
    auto order = [&]() -> std::optional<std::vector<RankKey>> {
        Query q(c, "SELECT score, reached, id FROM scores WHERE leaderboard = ? ORDER BY score DESC, reached, id");
        q.Bind(1, submission.leaderboard);
        std::vector<RankKey> keys;
        while (q.Next()) keys.push_back({q.Int(0), q.Int(1), q.Int(2)});
        if (!q.Done()) return std::nullopt;
        return keys;
    };
    std::optional<std::vector<RankKey>> loaded;
    if (!impl_->rankings.Loaded(submission.leaderboard) && !(loaded = order())) return Failure<ScoreEntry>(c);
    // The order moves and the rows become visible in one step for every reader.
    std::unique_lock visible(impl_->visible);
    if (loaded) impl_->rankings.Install(submission.leaderboard, std::move(*loaded));
    else impl_->rankings.Move(submission.leaderboard, moved.value.from, moved.value.to);
    auto position = impl_->rankings.Position(submission.leaderboard, moved.value.to);
    if (!position) {
        loaded = order();
        if (loaded) impl_->rankings.Install(submission.leaderboard, std::move(*loaded));
        position = impl_->rankings.Position(submission.leaderboard, moved.value.to);
    }
    if (!position) {
        impl_->rankings.Drop(submission.leaderboard);
        return Stored<ScoreEntry>::Fail(StoreError::Failed, {}, "the leaderboard's order lost the entry");
    }
    if (!tx.Commit()) {
        impl_->rankings.Drop(submission.leaderboard);
        return Failure<ScoreEntry>(c);
    }
    entry.value->position = *position;
    return std::move(*entry.value);
}

Stored<std::optional<ScoreEntry>> SqliteStorage::GetScore(const std::string& leaderboard,
                                                          const std::string& username, const std::string& student) {
    LEASE_OR_FAIL(std::optional<ScoreEntry>);
    // Positions come from the order; loading it takes the write lock, so outside the shared side.
    if (!impl_->rankings.Loaded(leaderboard)) {
        auto exists = impl_->LoadRanking(c, leaderboard);
        if (!exists) return Stored<std::optional<ScoreEntry>>::Fail(exists.error, {}, exists.detail);
    }
    std::shared_lock visible(impl_->visible);
    Transaction tx(c, false);
    if (!tx.Open()) return Failure<std::optional<ScoreEntry>>(c);
    Query q(c, "SELECT id, score, reached FROM scores WHERE leaderboard = ? AND username = ? AND student = ?");
    q.Bind(1, leaderboard).Bind(2, username).Bind(3, student);
    if (!q.Next()) {
        if (q.Done()) return {};
        return Failure<std::optional<ScoreEntry>>(c);
    }
    return impl_->RankedEntry(c, leaderboard, RankKey{q.Int(1), q.Int(2), q.Int(0)});
}

Stored<ScorePage> SqliteStorage::GetPage(const std::string& leaderboard, std::int64_t start, std::int64_t limit) {
    LEASE_OR_FAIL(ScorePage);
    start = std::max<std::int64_t>(start, 0);
    limit = std::max<std::int64_t>(limit, 0);
    ScorePage page;
    std::vector<std::int64_t> ids;
    std::shared_lock visible(impl_->visible);
    // A write that fails drops the order, so it may be gone again right after loading.
    for (int attempt = 0; !impl_->rankings.Page(leaderboard, start, limit, ids, page.count); ++attempt) {
        if (attempt == 3) return Stored<ScorePage>::Fail(StoreError::Failed, {}, "the order kept being dropped");
        visible.unlock();
        // Loading takes the database's write lock, which a writer holds while it waits for
        // the exclusive side; so it runs outside the shared side.
        auto exists = impl_->LoadRanking(c, leaderboard);
        if (!exists) return Stored<ScorePage>::Fail(exists.error, {}, exists.detail);
        visible.lock();
        // A leaderboard nobody posted to has no order to load.
        if (!exists.value) return page;
    }
    if (ids.empty()) return page;
    // The page's ids go in as one JSON array, so the whole page is one statement, read while
    // no writer can commit: every id of the order has its row as the order says.
    std::string list = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + std::to_string(ids[i]);
    list += "]";
    Query q(c, "SELECT " + kEntryColumns + ", page.key FROM json_each(?) AS page JOIN scores s ON s.id = page.value" +
                   " LEFT JOIN progress p ON p.account = s.username AND p.student = s.student ORDER BY page.key");
    q.Bind(1, list);
    while (q.Next()) {
        ScoreEntry entry = ReadEntry(q);
        entry.position = start + q.Int(15) + 1;
        page.entries.push_back(std::move(entry));
    }
    if (!q.Done()) return Failure<ScorePage>(c);
    return page;
}

Stored<std::int64_t> SqliteStorage::RefreshEntries(const std::string& username, const EntryRefresh& refresh) {
    LEASE_OR_FAIL(std::int64_t);
    // A blank name means an empty profile slot; the entry keeps the name it was posted with.
    Query q(c,
            "UPDATE scores SET country = ?1,"
            " student_name = coalesce(nullif(trim(CASE student WHEN '1' THEN ?2 WHEN '2' THEN ?3 WHEN '3' THEN ?4"
            " WHEN '4' THEN ?5 WHEN '5' THEN ?6 ELSE '' END), ''), student_name),"
            " avatar1 = ?7, avatar2 = ?8, avatar3 = ?9, avatar4 = ?10, avatar5 = ?11"
            " WHERE username = ?12");
    q.Bind(1, refresh.country);
    for (int i = 0; i < 5; ++i) q.Bind(2 + i, refresh.studentNames[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 5; ++i) q.Bind(7 + i, refresh.avatars[static_cast<std::size_t>(i)]);
    q.Bind(12, username);
    if (!q.Run()) return Failure<std::int64_t>(c);
    return sqlite3_changes(c.db());
}

Stored<Nothing> SqliteStorage::SubmitScores(const std::vector<ScoreSubmission>& submissions) {
    LEASE_OR_FAIL(Nothing);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<Nothing>(c);
    for (const auto& submission : submissions) {
        auto moved = impl_->Submit(c, submission);
        if (!moved) return Stored<Nothing>::Fail(moved.error, {}, moved.detail);
    }
    std::unique_lock visible(impl_->visible);
    // Cheaper to reload a leaderboard's order once than to move many entries in it.
    for (const auto& submission : submissions) impl_->rankings.Drop(submission.leaderboard);
    if (!tx.Commit()) return Failure<Nothing>(c);
    return {};
}

Stored<Registered> SqliteStorage::CreateAccountWithMail(const AccountChanges& changes, const CodeMail& activation) {
    LEASE_OR_FAIL(Registered);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<Registered>(c);
    auto created = impl_->InsertAccount(c, changes, false);
    if (!created) return Stored<Registered>::Fail(created.error, created.field, created.detail);
    impl_->Fault("account-written");
    auto code = impl_->InsertCode(c, activation, created.value);
    if (!code) return Stored<Registered>::Fail(code.error, {}, code.detail);
    impl_->Fault("code-written");
    auto mail = impl_->QueueMail(c, created.value, activation.mail);
    if (!mail) return Stored<Registered>::Fail(mail.error, {}, mail.detail);
    impl_->Fault("mail-queued");
    if (!tx.Commit()) return Failure<Registered>(c);
    return Registered{created.value, mail.value};
}

Stored<std::int64_t> SqliteStorage::StoreCodeWithMail(const CodeMail& code, std::int64_t account) {
    LEASE_OR_FAIL(std::int64_t);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<std::int64_t>(c);
    auto stored = impl_->InsertCode(c, code, account);
    if (!stored) return Stored<std::int64_t>::Fail(stored.error, {}, stored.detail);
    auto mail = impl_->QueueMail(c, account, code.mail);
    if (!mail) return mail;
    if (!tx.Commit()) return Failure<std::int64_t>(c);
    return mail.value;
}

Stored<std::vector<QueuedMail>> SqliteStorage::QueuedMails() {
    LEASE_OR_FAIL(std::vector<QueuedMail>);
    Query q(c, "SELECT id, kind, recipient, subject, body, link FROM mails ORDER BY id");
    std::vector<QueuedMail> mails;
    while (q.Next()) mails.push_back({q.Int(0), Mail{q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Text(5)}});
    if (!q.Done()) return Failure<std::vector<QueuedMail>>(c);
    return mails;
}

Stored<std::optional<QueuedMail>> SqliteStorage::GetQueuedMail(std::int64_t id) {
    LEASE_OR_FAIL(std::optional<QueuedMail>);
    Query q(c, "SELECT id, kind, recipient, subject, body, link FROM mails WHERE id = ?");
    q.Bind(1, id);
    if (q.Next()) return QueuedMail{q.Int(0), Mail{q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Text(5)}};
    if (!q.Done()) return Failure<std::optional<QueuedMail>>(c);
    return {};
}

Stored<Nothing> SqliteStorage::DeleteQueuedMail(std::int64_t id) {
    LEASE_OR_FAIL(Nothing);
    Query q(c, "DELETE FROM mails WHERE id = ?");
    q.Bind(1, id);
    if (!q.Run()) return Failure<Nothing>(c);
    return {};
}

Stored<Nothing> SqliteStorage::StoreSession(const std::string& digest, std::int64_t account, std::int64_t expiresAt) {
    LEASE_OR_FAIL(Nothing);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<Nothing>(c);
    Query purge(c, "DELETE FROM sessions WHERE expires <= ?");
    purge.Bind(1, NowSeconds());
    if (!purge.Run()) return Failure<Nothing>(c);
    Query q(c, "INSERT INTO sessions (digest, account, expires) VALUES (?, ?, ?)");
    q.Bind(1, digest).Bind(2, account).Bind(3, expiresAt);
    if (!q.Run() || !tx.Commit()) return Failure<Nothing>(c);
    return {};
}

Stored<std::optional<std::int64_t>> SqliteStorage::SessionAccount(const std::string& digest, std::int64_t now) {
    LEASE_OR_FAIL(std::optional<std::int64_t>);
    Query q(c, "SELECT account FROM sessions WHERE digest = ? AND expires > ?");
    q.Bind(1, digest).Bind(2, now);
    if (q.Next()) return std::optional<std::int64_t>(q.Int(0));
    if (!q.Done()) return Failure<std::optional<std::int64_t>>(c);
    return {};
}

Stored<Nothing> SqliteStorage::EndSessions(std::int64_t account) {
    LEASE_OR_FAIL(Nothing);
    Query q(c, "DELETE FROM sessions WHERE account = ?");
    q.Bind(1, account);
    if (!q.Run()) return Failure<Nothing>(c);
    return {};
}

void SqliteStorage::SetFaultPoint(FaultPoint fault) { impl_->fault = std::move(fault); }

Stored<Nothing> SqliteStorage::SaveCourse(const std::string& account, const std::string& live) {
    LEASE_OR_FAIL(Nothing);
    Query q(c,
            "INSERT INTO courses (account, live, last_update) VALUES (?, ?, datetime('now'))"
            " ON CONFLICT (account) DO UPDATE SET live = excluded.live, last_update = excluded.last_update");
    q.Bind(1, account).Bind(2, live);
    if (!q.Run()) return Failure<Nothing>(c);
    return {};
}

Stored<Nothing> SqliteStorage::SaveProgress(const StudentProgress& p) {
    LEASE_OR_FAIL(Nothing);
    Query q(c,
            "INSERT INTO progress (account, student, points, course, progress, badges, last_update)"
            " VALUES (?, ?, ?, ?, ?, ?, datetime('now'))"
            " ON CONFLICT (account, student) DO UPDATE SET points = excluded.points, course = excluded.course,"
            " progress = excluded.progress, badges = excluded.badges, last_update = excluded.last_update");
    q.Bind(1, p.account).Bind(2, p.student).Bind(3, p.points).Bind(4, p.course).Bind(5, p.progress);
    q.Bind(6, std::int64_t{p.badges});
    if (!q.Run()) return Failure<Nothing>(c);
    return {};
}

Stored<std::vector<StudentProgress>> SqliteStorage::LoadProgress(const std::string& account) {
    LEASE_OR_FAIL(std::vector<StudentProgress>);
    Query q(c,
            "SELECT account, student, points, course, progress, badges, last_update FROM progress"
            " WHERE account = ? ORDER BY CAST(student AS INTEGER), student");
    q.Bind(1, account);
    std::vector<StudentProgress> rows;
    while (q.Next()) {
        StudentProgress p;
        p.account = q.Text(0);
        p.student = q.Text(1);
        p.points = q.Text(2);
        p.course = q.Text(3);
        p.progress = q.Text(4);
        p.badges = static_cast<std::int32_t>(q.Int(5));
        p.lastUpdate = q.Text(6);
        rows.push_back(std::move(p));
    }
    if (!q.Done()) return Failure<std::vector<StudentProgress>>(c);
    return rows;
}

#undef LEASE_OR_FAIL

}  // namespace learning
