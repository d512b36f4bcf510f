#pragma once
// What the storage needs of a database library, and nothing more: open a connection, prepare
// a statement once, bind values, step through its rows, and the few places where the SQL the
// databases speak differs. Statements are written once, with `?` or `?N` placeholders; a
// driver whose database numbers them otherwise translates them when it prepares.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace learning {

// The statements one database speaks differently from the other (see SqlStorage's table).
enum class Dialect { Sqlite, Postgres };

class StoreStatement {
public:
    virtual ~StoreStatement() = default;

    // Placeholders count from 1. A failed bind makes the statement fail when it runs.
    virtual void Bind(int index, std::string_view text) = 0;
    virtual void Bind(int index, std::int64_t number) = 0;

    // Runs the statement on the first call; true while rows come. `Done()` tells a clean end
    // from a failure afterwards.
    virtual bool Next() = 0;
    virtual bool Done() const = 0;

    virtual std::string Text(int column) const = 0;
    virtual std::int64_t Int(int column) const = 0;
    virtual bool Null(int column) const = 0;
    // Rows the statement inserted, changed or deleted.
    virtual std::int64_t Changes() const = 0;
    // The unique index a failed statement ran into; empty for any other failure.
    virtual std::string UniqueIndexViolated() const = 0;

    // Ready for another use: values and rows forgotten.
    virtual void Reset() = 0;
};

class StoreConnection {
public:
    virtual ~StoreConnection() = default;

    // Statements are prepared once per connection and kept by it; their text never holds a
    // value, so the set stays as small as the set of statements the storage has. Null when
    // the text is refused.
    virtual StoreStatement* Prepare(const std::string& sql) = 0;
    // Runs statements that take no values and return no rows (schema scripts, settings).
    virtual bool Exec(const std::string& sql) = 0;

    // A write transaction takes the database's write lock at once where the database has one.
    virtual bool Begin(bool write) = 0;
    virtual bool Commit() = 0;
    virtual void Rollback() = 0;

    virtual std::string Error() const = 0;
    // A connection the server dropped is not handed out again.
    virtual bool Broken() const = 0;
};

class StoreDriver {
public:
    virtual ~StoreDriver() = default;
    virtual Dialect Speaks() const = 0;
    // A new connection, or null with the reason in `error`.
    virtual std::unique_ptr<StoreConnection> Connect(std::string& error) const = 0;
};

// One use of a prepared statement; resets it when done so the connection can reuse it.
class Query {
public:
    Query(StoreConnection& connection, const std::string& sql) : statement_(connection.Prepare(sql)) {}
    ~Query() {
        if (statement_) statement_->Reset();
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(int index, std::string_view text) {
        if (statement_) statement_->Bind(index, text);
        return *this;
    }
    Query& Bind(int index, std::int64_t number) {
        if (statement_) statement_->Bind(index, number);
        return *this;
    }
    bool Next() { return statement_ && statement_->Next(); }
    // Runs a statement whose rows, if any, are not wanted.
    bool Run() {
        while (Next()) {
        }
        return Done();
    }
    bool Done() const { return statement_ && statement_->Done(); }
    std::string Text(int column) const { return statement_->Text(column); }
    std::int64_t Int(int column) const { return statement_->Int(column); }
    bool Null(int column) const { return statement_->Null(column); }
    std::int64_t Changes() const { return statement_ ? statement_->Changes() : 0; }
    std::string UniqueIndexViolated() const { return statement_ ? statement_->UniqueIndexViolated() : std::string(); }

private:
    StoreStatement* statement_;
};

class Transaction {
public:
    Transaction(StoreConnection& connection, bool write) : connection_(connection) {
        open_ = connection_.Begin(write);
    }
    ~Transaction() {
        if (open_) connection_.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Open() const { return open_; }
    bool Commit() {
        if (!open_) return false;
        open_ = false;
        return connection_.Commit();
    }

private:
    StoreConnection& connection_;
    bool open_ = false;
};

}  // namespace learning
