/*
 * Runs the store's SQL on PostgreSQL through libpq. Connect opens a session with its time limits
 * set; Prepare turns "?" placeholders into the server's "$1" form and keeps one server-side
 * statement per SQL text for as long as the connection lives. A statement takes its values through
 * Bind, is sent at the first Next, then walks a result already held in memory until Reset readies
 * it for another run. Statements and connection write failures into one shared error text, which a
 * later success does not clear.
 */
#include "service/PostgresDriver.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "service/PostgresStorage.h"

namespace learning {
namespace {

constexpr const char* kUniqueViolation = "23505";

// Borrows the connection and its error text, so it must not outlive the PostgresConnection that
// made it.
class PostgresStatement final : public StoreStatement {
public:
    PostgresStatement(PGconn* c, std::string name, std::string& lastError)
        : c_(c), name_(std::move(name)), lastError_(lastError) {}
    ~PostgresStatement() override { Clear(); }
    PostgresStatement(const PostgresStatement&) = delete;
    PostgresStatement& operator=(const PostgresStatement&) = delete;

    // Indexes count from 1, and gaps go out as NULL: binding only 3 sends NULL for 1 and 2. Bind
    // before the first Next; a later value is not sent, because the Reset that allows another run
    // also drops the values.
    void Bind(int index, std::string_view text) override {
        if (index < 1) return;
        if (values_.size() < static_cast<std::size_t>(index)) values_.resize(static_cast<std::size_t>(index));
        values_[static_cast<std::size_t>(index - 1)] = std::string(text);
    }
    void Bind(int index, std::int64_t number) override { Bind(index, std::string_view(std::to_string(number))); }

    // With two rows the calls give true, true, false, and row_ stays at 2 from then on. A failed
    // run gives false as well; Done tells the two apart.
    bool Next() override {
        if (!ran_) {
            ran_ = true;
            if (!Execute()) return false;
            row_ = 0;
        } else if (r_ && row_ < PQntuples(r_)) {
            ++row_;
        }
        if (!ok_) return false;
        return row_ < PQntuples(r_);
    }
    bool Done() const override { return ran_ && ok_ && row_ >= PQntuples(r_); }
    // Needs a Next that returned true. A NULL reads as empty text here and as 0 in Int, so only
    // Null can tell it from a real value.
    std::string Text(int column) const override {
        return std::string(PQgetvalue(r_, row_, column), static_cast<std::size_t>(PQgetlength(r_, row_, column)));
    }
    std::int64_t Int(int column) const override { return std::strtoll(PQgetvalue(r_, row_, column), nullptr, 10); }
    bool Null(int column) const override { return PQgetisnull(r_, row_, column) != 0; }
    std::int64_t Changes() const override { return r_ ? std::strtoll(PQcmdTuples(r_), nullptr, 10) : 0; }
    // Reads the failed result, which is kept until Reset, so ask before resetting.
    std::string UniqueIndexViolated() const override {
        if (!r_) return {};
        const char* state = PQresultErrorField(r_, PG_DIAG_SQLSTATE);
        if (!state || std::string_view(state) != kUniqueViolation) return {};
        const char* index = PQresultErrorField(r_, PG_DIAG_CONSTRAINT_NAME);
        return index ? index : "";
    }
    void Reset() override {
        Clear();
        values_.clear();
        ran_ = false;
        ok_ = false;
        row_ = 0;
    }

private:
    bool Execute() {
        std::vector<const char*> pointers;
        for (const auto& v : values_) {
            // PostgreSQL texts cannot hold a NUL character.
            if (v && v->find('\0') != std::string::npos) {
                lastError_ = "a value holds a NUL character";
                return false;
            }
            pointers.push_back(v ? v->c_str() : nullptr);
        }
        // Without lengths and formats the values travel as text, and the final 0 asks for text
        // back, which Int relies on.
        r_ = PQexecPrepared(c_, name_.c_str(), static_cast<int>(pointers.size()), pointers.data(), nullptr, nullptr,
                            0);
        auto status = r_ ? PQresultStatus(r_) : PGRES_FATAL_ERROR;
        ok_ = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok_) lastError_ = r_ ? PQresultErrorMessage(r_) : "no result";
        return ok_;
    }
    void Clear() {
        if (r_) PQclear(r_);
        r_ = nullptr;
    }

    PGconn* c_;
    std::string name_;
    std::string& lastError_;
    std::vector<std::optional<std::string>> values_;
    PGresult* r_ = nullptr;
    bool ran_ = false;
    bool ok_ = false;
    int row_ = 0;
};

class PostgresConnection final : public StoreConnection {
public:
    explicit PostgresConnection(PGconn* c) : c_(c) {}
    ~PostgresConnection() override {
        // The statements hold c_, so they go before it is closed. PQfinish is also due after a
        // failed connect.
        statements_.clear();
        PQfinish(c_);
    }
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    StoreStatement* Prepare(const std::string& sql) override {
        auto it = statements_.find(sql);
        // The same SQL gives back the same object in whatever state it was left, so it needs a
        // Reset before new values.
        if (it != statements_.end()) return it->second.get();
        // Only successful statements are stored and none is removed, so "s0", "s1" and so on never
        // repeat.
        std::string name = "s" + std::to_string(statements_.size());
        // No parameter types are given: the server infers them from the SQL, so a number bound as
        // text can fit an integer column.
        PGresult* prepared = PQprepare(c_, name.c_str(), PostgresDriver::Numbered(sql).c_str(), 0, nullptr);
        const bool ok = prepared && PQresultStatus(prepared) == PGRES_COMMAND_OK;
        if (!ok) last_ = prepared ? PQresultErrorMessage(prepared) : "no result";
        if (prepared) PQclear(prepared);
        if (!ok) return nullptr;
        return statements_.emplace(sql, std::make_unique<PostgresStatement>(c_, std::move(name), last_))
            .first->second.get();
    }
    bool Exec(const std::string& sql) override {
        PGresult* r = PQexec(c_, sql.c_str());
        auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok) last_ = r ? PQresultErrorMessage(r) : "no result";
        if (r) PQclear(r);
        return ok;
    }
    // The flag changes nothing here.
    bool Begin(bool) override { return Exec("BEGIN"); }
    bool Commit() override { return Exec("COMMIT"); }
    void Rollback() override { Exec("ROLLBACK"); }
    std::string Error() const override { return last_; }
    bool Broken() const override { return PQstatus(c_) != CONNECTION_OK; }

private:
    PGconn* c_;
    std::unordered_map<std::string, std::unique_ptr<PostgresStatement>> statements_;
    std::string last_;
};

}  // namespace

// Turns "a = ? AND b = '?' AND c = ?" into "a = $1 AND b = '?' AND c = $2". An explicit "?2"
// becomes "$2" and does not advance the count for bare ones.
std::string PostgresDriver::Numbered(const std::string& sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int next = 1;
    char quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char ch = sql[i];
        if (quote) {
            out += ch;
            // A doubled quote closes and at once reopens, so the text after it still counts as
            // quoted.
            if (ch == quote) quote = 0;
            continue;
        }
        if (ch == '\'' || ch == '"') {
            quote = ch;
            out += ch;
            continue;
        }
        if (ch != '?') {
            out += ch;
            continue;
        }
        std::size_t end = i + 1;
        while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
        out += '$';
        if (end > i + 1) {
            out.append(sql, i + 1, end - i - 1);
            i = end - 1;
        } else {
            out += std::to_string(next++);
        }
    }
    return out;
}

std::unique_ptr<StoreConnection> PostgresDriver::Connect(std::string& error) const {
    // A server that does not answer, or a statement stuck behind a lock, fails the request
    // that waits on it within seconds instead of holding its thread for good.
    const char* keys[] = {"dbname", "connect_timeout", nullptr};
    // The last argument of PQconnectdbParams lets "dbname" hold a whole address. Later keys win,
    // so the 3 seconds override a connect_timeout in it.
    const char* values[] = {url_.c_str(), "3", nullptr};
    auto c = std::make_unique<PostgresConnection>(PQconnectdbParams(keys, values, 1));
    if (c->Broken()) {
        // The message may quote the address, password and all.
        error = "cannot connect to " + PostgresStorage::Redacted(url_);
        return nullptr;
    }
    if (!c->Exec("SET client_min_messages = warning") || !c->Exec("SET statement_timeout = '10s'") ||
        !c->Exec("SET lock_timeout = '5s'")) {
        error = c->Error();
        return nullptr;
    }
    return c;
}

}  // namespace learning
