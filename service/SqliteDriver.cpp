/*
 * Opens SQLite connections and runs prepared statements on them through the store interfaces.
 * Connect configures each handle before handing it out, and the connection then owns both the
 * handle and a cache of compiled statements keyed by their SQL text. A statement goes through
 * bind, step and read, and must be reset before it is bound again. Bind and step failures are
 * latched in the statement, while the message text comes from the connection.
 */
#include "service/SqliteDriver.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace learning {
namespace {

class SqliteStatement final : public StoreStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void Bind(int index, std::string_view text) override {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
        if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK)
            ok_ = false;
    }
    void Bind(int index, std::int64_t number) override {
        if (sqlite3_bind_int64(stmt_, index, number) != SQLITE_OK) ok_ = false;
    }
    // False means either the end of the rows or a failure, including an earlier failed bind;
    // Done() is true only for the end.
    bool Next() override {
        if (!ok_) return false;
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) ok_ = false;
        done_ = rc == SQLITE_DONE;
        // The count belongs to the connection and the next write overwrites it, so it is taken as
        // soon as this statement finishes.
        if (done_) changes_ = sqlite3_changes(db_);
        return false;
    }
    bool Done() const override { return done_; }
    std::string Text(int column) const override {
        // The text is fetched before its byte count because fetching may convert the value and
        // change its length. NULL reads as an empty string; Null() tells the two apart.
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    std::int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
    bool Null(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::int64_t Changes() const override { return changes_; }
    std::string UniqueIndexViolated() const override {
        // Unique fields are checked under the write lock before they are written, so no
        // unique index is ever run into by surprise here.
        return {};
    }
    void Reset() override {
        sqlite3_reset(stmt_);
        // sqlite3_reset keeps the bound values, so they are cleared separately.
        sqlite3_clear_bindings(stmt_);
        ok_ = true;
        done_ = false;
        changes_ = 0;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    bool ok_ = true;
    bool done_ = false;
    std::int64_t changes_ = 0;
};

class SqliteConnection final : public StoreConnection {
public:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    ~SqliteConnection() override {
        // sqlite3_close refuses while statements are unfinalized, and members are destroyed only
        // after this body, so the cache must go first.
        cache_.clear();
        sqlite3_close(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // The cache keeps ownership. Equal SQL text yields the same statement, so two overlapping uses
    // would share one cursor and its bindings.
    StoreStatement* Prepare(const std::string& sql) override {
        auto it = cache_.find(sql);
        if (it != cache_.end()) return it->second.get();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK) {
            return nullptr;
        }
        return cache_.emplace(sql, std::make_unique<SqliteStatement>(db_, stmt)).first->second.get();
    }
    bool Exec(const std::string& sql) override {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // IMMEDIATE takes the write lock up front; a plain BEGIN locks nothing until the first access.
    bool Begin(bool write) override { return Exec(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
    bool Commit() override {
        if (Exec("COMMIT")) return true;
        // A commit refused as busy leaves the transaction open, which would make the next BEGIN
        // fail.
        Exec("ROLLBACK");
        return false;
    }
    void Rollback() override { Exec("ROLLBACK"); }
    std::string Error() const override { return sqlite3_errmsg(db_); }
    bool Broken() const override { return false; }

    sqlite3* db() const { return db_; }

private:
    sqlite3* db_;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> cache_;
};

}  // namespace

std::unique_ptr<StoreConnection> SqliteDriver::Connect(std::string& error) const {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // Wrapped before rc is checked, since a failed open usually still yields a handle that must be
    // closed.
    auto connection = std::make_unique<SqliteConnection>(db);
    if (rc != SQLITE_OK) {
        error = db ? connection->Error() : "out of memory";
        return nullptr;
    }
    // SQLite quietly opens a file it may not write read-only, and every write would fail
    // later, one request at a time.
    if (sqlite3_db_readonly(db, "main") == 1) {
        error = "the file cannot be written (" + std::string(std::strerror(EACCES)) + ")";
        return nullptr;
    }
    sqlite3_busy_timeout(db, 10000);
    sqlite3_extended_result_codes(db, 1);
    // Both settings are per connection. Without the first, deleting an account would not cascade
    // to its codes, mails and sessions.
    if (!connection->Exec("PRAGMA foreign_keys = ON") || !connection->Exec("PRAGMA synchronous = NORMAL")) {
        error = connection->Error();
        return nullptr;
    }
    return connection;
}

}  // namespace learning
