/*
 * Carries out the service's storage operations in SQL that works on both SQLite and PostgreSQL.
 * SqlStatements builds the texts once for the chosen dialect, ConnectionPool lends connections,
 * and each SqlStorage method leases one, binds its values and turns the outcome into a Stored
 * result. Work that must hold together runs in one write Transaction, with helpers such as
 * InsertAccount and QueueMail sharing the caller's connection and so its transaction. Migrate
 * brings the schema up to date and checks the account columns, which the other methods rely on.
 * Column lists and the code that reads them by position must change together.
 */
#include "service/SqlStorage.h"

#include <algorithm>
#include <chrono>

#include "service/WireText.h"

namespace learning {
namespace {

// Does not escape a quote inside the name, so it is for names from the field table and not for
// request text.
std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Wall-clock seconds since 1970. The purges compare stored expiries with this, so callers must
// give expiry times in the same unit.
std::int64_t NowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Texts of different length are unequal, and only A to Z are folded: "UserName" equals "username",
// but accented letters must match exactly.
bool SameAsciiFolded(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
        return lower(x) == lower(y);
    });
}

// The unique index a write ran into names the field another process took since the check.
std::optional<std::string> DuplicateField(const Query& q) {
    // These names must match the unique indexes in the schema. Another index gives nothing, and
    // the caller then reports a general failure instead of a duplicate.
    const std::string index = q.UniqueIndexViolated();
    if (index == "accounts_username") return "username";
    if (index == "accounts_email") return "email";
    return std::nullopt;
}

}  // namespace

SqlStatements::SqlStatements(Dialect d) : dialect(d) {
    const bool pg = d == Dialect::Postgres;
    // User names and e-mails compare without regard to ASCII case: SQLite's columns are
    // declared so, PostgreSQL folds both sides (and only ASCII, whatever the server's locale).
    auto fold = [pg](const std::string& x) { return pg ? "ascii_fold(" + x + ")" : x; };
    // A row that another transaction may change next is locked where the database locks rows;
    // SQLite's write transaction already holds the whole file.
    const std::string forUpdate = pg ? " FOR UPDATE" : "";
    // Both forms give UTC text such as "2001-02-03 04:05:06", so last_update reads the same from
    // either database.
    const std::string now = pg ? "to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')" : "datetime('now')";

    // The select list, the insert list and insertFields are filled in the same pass and so share
    // the order of AccountFields. GetAccount and InsertAccount count columns and slots by that
    // order.
    const auto fields = AccountFields();
    std::string columns = "id, isactive, password";
    std::string insertColumns, placeholders;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& f = fields[i];
        // The password is left out here because it has a fixed place in both statements, and its
        // hash travels apart from the field values.
        if (!f.Writable() || f.kind == FieldKind::Password) continue;
        columns += ", " + Quoted(f.name);
        insertColumns += Quoted(f.name) + ", ";
        placeholders += "?, ";
        insertFields.push_back(i);
    }
    selectAccount = "SELECT " + columns + " FROM accounts WHERE id = ?";
    // An id another account holds inserts nothing, and another is drawn.
    insertAccount = "INSERT INTO accounts (" + insertColumns + "password, isactive, id) VALUES (" + placeholders +
                    "?, ?, ?) ON CONFLICT (id) DO NOTHING RETURNING id";
    accountExists = "SELECT 1 FROM accounts WHERE id = ?";
    // On PostgreSQL the row lock keeps the account from being deleted or changed by others between
    // the check and the updates that follow.
    accountExistsForUpdate = accountExists + forUpdate;
    updatePassword = "UPDATE accounts SET password = ? WHERE id = ?";
    deleteAccount = "DELETE FROM accounts WHERE id = ?";
    setActive = "UPDATE accounts SET isactive = ? WHERE id = ?";
    loginByName = "SELECT id, isactive, password FROM accounts WHERE " + fold("username") + " = " + fold("?1");
    // Leaves out an account whose user name also equals the text, since loginByName has found it
    // already and FindLogin would list it twice. Blank e-mails match nobody.
    loginByEmail = "SELECT id, isactive, password FROM accounts WHERE " + fold("email") + " = " + fold("?1") +
                   " AND email <> '' AND " + fold("username") + " <> " + fold("?1");
    findByEmail = "SELECT id FROM accounts WHERE " + fold("email") + " = " + fold("?") + " AND email <> '' LIMIT 1";
    clearProgress = "DELETE FROM progress WHERE account = ?";
    clearCourse = "DELETE FROM courses WHERE account = ?";

    // An expiry equal to the current second counts as over: the purge takes `<=` and findCode
    // wants `>`, so no code is both usable and purgeable. Sessions follow the same rule.
    purgeCodes = "DELETE FROM codes WHERE expires <= ?";
    insertCode = "INSERT INTO codes (digest, kind, account, expires) VALUES (?, ?, ?, ?)";
    // Two processes taking the same code: the row lock lets only the first find it.
    findCode = "SELECT account FROM codes WHERE digest = ? AND kind = ? AND expires > ?" + forUpdate;
    deleteCodes = "DELETE FROM codes WHERE account = ? AND kind = ?";

    // RETURNING hands back the new row's id, by which the mail is later fetched or deleted.
    queueMail = "INSERT INTO mails (account, kind, recipient, subject, body, link) VALUES (?, ?, ?, ?, ?, ?)"
                " RETURNING id";
    queuedMails = "SELECT id, kind, recipient, subject, body, link FROM mails ORDER BY id";
    queuedMail = "SELECT id, kind, recipient, subject, body, link FROM mails WHERE id = ?";
    deleteMail = "DELETE FROM mails WHERE id = ?";

    purgeSessions = "DELETE FROM sessions WHERE expires <= ?";
    insertSession = "INSERT INTO sessions (digest, account, expires) VALUES (?, ?, ?)";
    sessionAccount = "SELECT account FROM sessions WHERE digest = ? AND expires > ?";
    endSessions = "DELETE FROM sessions WHERE account = ?";

    // One row per account: a second save hits the conflict and overwrites the first. `excluded`
    // stands for the row that could not be inserted.
    saveCourse = "INSERT INTO courses (account, live, last_update) VALUES (?, ?, " + now +
                 ") ON CONFLICT (account) DO UPDATE SET live = excluded.live, last_update = excluded.last_update";
    // One row per account and student, replaced as a whole, so a caller must supply every value
    // and not just the changed ones.
    saveProgress = "INSERT INTO progress (account, student, points, course, progress, badges, last_update)"
                   " VALUES (?, ?, ?, ?, ?, ?, " + now +
                   ") ON CONFLICT (account, student) DO UPDATE SET points = excluded.points, course = excluded.course,"
                   " progress = excluded.progress, badges = excluded.badges, last_update = excluded.last_update";
    // Slots in number order; a slot that is no number counts as 0.
    loadProgress = std::string("SELECT account, student, points, course, progress, badges, last_update FROM progress"
                               " WHERE account = ? ORDER BY ") +
                   (pg ? "coalesce(substring(student from '^\\s*([+-]?[0-9]{1,18})')::bigint, 0), student COLLATE \"C\""
                       : "CAST(student AS INTEGER), student");

    // A blank name means an empty profile slot; the entry keeps the name it was posted with.
    refreshEntries =
        "UPDATE scores SET country = ?1,"
        " student_name = coalesce(nullif(trim(CASE student WHEN '1' THEN ?2 WHEN '2' THEN ?3 WHEN '3' THEN ?4"
        " WHEN '4' THEN ?5 WHEN '5' THEN ?6 ELSE '' END), ''), student_name),"
        " avatar1 = ?7, avatar2 = ?8, avatar3 = ?9, avatar4 = ?10, avatar5 = ?11"
        " WHERE username = ?12";

    // ReadEntry takes columns 0 to 12 in this order; `reached` and `id` follow at 13 and 14. An
    // entry without a progress row shows badge 0.
    entryColumns =
        "s.leaderboard, s.username, s.student, s.student_name, s.country, s.avatar, s.avatar1, s.avatar2, "
        "s.avatar3, s.avatar4, s.avatar5, s.score, coalesce(p.badges, 0) AS badge, s.reached, s.id";
    // The LEFT JOIN keeps entries whose student has no saved progress; an inner join would drop
    // them from the board.
    entryFrom = " FROM scores s LEFT JOIN progress p ON p.account = s.username AND p.student = s.student";
    entryRow = "SELECT " + entryColumns + entryFrom + " WHERE s.id = ?";
    // Gives the three parts of a RankKey, id first, for the one entry a student has under this
    // user name.
    findEntry = "SELECT id, score, reached FROM scores WHERE leaderboard = ? AND username = ? AND student = ?";
    // Score and reached time are the 9th and 10th values here, before the id, but the 4th and 5th
    // in insertEntry, so the two statements cannot share one binding order.
    updateEntry = "UPDATE scores SET student_name = ?, country = ?, avatar = ?, avatar1 = ?, avatar2 = ?,"
                  " avatar3 = ?, avatar4 = ?, avatar5 = ?, score = ?, reached = ? WHERE id = ?";
    insertEntry = "INSERT INTO scores (leaderboard, username, student, score, reached, student_name, country,"
                  " avatar, avatar1, avatar2, avatar3, avatar4, avatar5)"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id";

    // The table holds one row with the current version. An empty table means that no migration has
    // run.
    createVersionTable = "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";
    readVersion = "SELECT version FROM schema_version";
    insertVersion = "INSERT INTO schema_version VALUES (?)";
    updateVersion = "UPDATE schema_version SET version = ?";
    // Limited to the current schema, because an accounts table in another schema of the same
    // database could hide a missing column.
    accountColumns = pg ? "SELECT column_name FROM information_schema.columns WHERE table_name = 'accounts'"
                          " AND table_schema = current_schema()"
                        : "SELECT name FROM pragma_table_info('accounts')";
}

// Builds the comparison that suits the column. SQLite applies the column's own rules, so a plain
// `=` is enough. PostgreSQL has to fold both sides of a unique field itself, and compares id and
// isactive as text because the value is bound as text.
std::string SqlStatements::Equals(const AccountField& field, const std::string& placeholder) const {
    if (dialect == Dialect::Sqlite) return Quoted(field.name) + " = " + placeholder;
    if (field.unique) return "ascii_fold(" + Quoted(field.name) + ") = ascii_fold(" + placeholder + ")";
    if (field.kind == FieldKind::Id || field.kind == FieldKind::Active)
        return Quoted(field.name) + "::text = " + placeholder;
    return Quoted(field.name) + " = " + placeholder;
}

// The cast lets PostgreSQL return every kind of column as text.
std::string SqlStatements::AsText(const AccountField& field) const {
    return Quoted(field.name) + (dialect == Dialect::Postgres ? "::text" : "");
}

std::string SqlStatements::UpdateField(const AccountField& field) const {
    return "UPDATE accounts SET " + Quoted(field.name) + " = ? WHERE id = ?";
}

// The second value is the account's own id, so keeping one's current name does not count as taken.
std::string SqlStatements::FindTaken(const AccountField& field) const {
    return "SELECT id FROM accounts WHERE " + Equals(field, "?1") + " AND id <> ?2 LIMIT 1";
}

// User name order without regard to case, then id, makes the order of the answer definite on both
// databases.
std::string SqlStatements::FindSimilar(const AccountField& check, const AccountField& returned) const {
    return "SELECT " + AsText(returned) + " FROM accounts WHERE " + Equals(check, "?") + " ORDER BY " +
           (dialect == Dialect::Postgres ? "ascii_fold(username)" : "username") + ", id";
}

// Prefers the connection returned last. The lock is released before connecting, so a slow server
// does not block threads that could take an idle one. A failed connect leaves the lease without a
// connection and the reason in `error`.
ConnectionPool::Lease ConnectionPool::Acquire(std::string& error) {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    return Lease(*this, driver_->Connect(error));
}

// A broken connection is closed here instead of being lent again. The pool has no upper limit: it
// grows to the largest number of connections in use at one time.
void ConnectionPool::Keep(std::unique_ptr<StoreConnection> connection) {
    if (!connection || connection->Broken()) return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
}

// The statements are built for the dialect of the pool's driver, so pool_ must be declared, and
// thus initialized, before sql_.
SqlStorage::SqlStorage(std::unique_ptr<StoreDriver> driver)
    : pool_(std::move(driver)), sql_(pool_.Driver().Speaks()) {}

// Entry v of `migrations` leads from version v to v + 1: a database at 3 with five migrations runs
// entries 3 and 4 and is then marked 5. Released migrations therefore keep their places and new
// ones go at the end.
bool SqlStorage::Migrate(StoreConnection& c, std::span<const std::string_view> migrations, const char* lock,
                         std::string& error) {
    const int latest = static_cast<int>(migrations.size());
    {
        // The version is read and all steps run in one transaction, so a failure on the way does
        // not leave a half-migrated schema. `lock`, when given, runs first: a second process waits
        // there and then reads the version the first one wrote.
        Transaction tx(c, true);
        if (!tx.Open() || (lock && !c.Exec(lock)) || !c.Exec(sql_.createVersionTable)) {
            error = c.Error();
            return false;
        }
        int version = 0;
        bool hasRow = false;
        {
            Query q(c, sql_.readVersion);
            // Next is false both at the end of the rows and on an error, and Done tells them
            // apart. No row at all means version 0. The same pair of checks ends the reads below.
            if (q.Next()) {
                version = static_cast<int>(q.Int(0));
                hasRow = true;
            } else if (!q.Done()) {
                error = c.Error();
                return false;
            }
        }
        // An older service must not write into a schema it does not know.
        if (version > latest) {
            error = "the database has schema version " + std::to_string(version) + ", newer than this service's " +
                    std::to_string(latest);
            return false;
        }
        for (int v = version; v < latest; ++v) {
            if (!c.Exec(std::string(migrations[static_cast<std::size_t>(v)]))) {
                error = "migration to schema version " + std::to_string(v + 1) + " failed: " + c.Error();
                return false;
            }
        }
        if (version != latest) {
            // The table may have been created just now and be empty, and an UPDATE would then
            // change no row and lose the version.
            Query q(c, hasRow ? sql_.updateVersion : sql_.insertVersion);
            q.Bind(1, std::int64_t{latest});
            if (!q.Run()) {
                error = c.Error();
                return false;
            }
        }
        if (!tx.Commit()) {
            error = c.Error();
            return false;
        }
    }
    // Every field the scripts may name must be a real column, or statements would fail
    // at request time instead of now.
    std::vector<std::string> columns;
    Query q(c, sql_.accountColumns);
    while (q.Next()) columns.push_back(q.Text(0));
    if (!q.Done()) {
        error = c.Error();
        return false;
    }
    for (const auto& field : AccountFields()) {
        // SQLite ignores case in column names, but the statements quote them, and PostgreSQL then
        // wants an exact match.
        bool found = std::any_of(columns.begin(), columns.end(), [&](const std::string& name) {
            return sql_.dialect == Dialect::Sqlite ? SameAsciiFolded(name, field.name) : name == field.name;
        });
        if (!found) {
            error = "the accounts table has no column " + std::string(field.name);
            return false;
        }
    }
    return true;
}

// `first` is the column where entryColumns begins, so a query may select other columns ahead of
// them. The offsets here mirror that list, with the five avatars at 6 to 10.
ScoreEntry SqlStorage::ReadEntry(const Query& q, int first) {
    ScoreEntry e;
    e.leaderboard = q.Text(first + 0);
    e.username = q.Text(first + 1);
    e.student = q.Text(first + 2);
    e.studentName = q.Text(first + 3);
    e.country = q.Text(first + 4);
    e.avatar = q.Text(first + 5);
    for (int i = 0; i < 5; ++i) e.avatars[static_cast<std::size_t>(i)] = q.Text(first + 6 + i);
    e.score = static_cast<std::int32_t>(q.Int(first + 11));
    e.badge = static_cast<std::int32_t>(q.Int(first + 12));
    return e;
}

// Gives the index of the first unique field whose new value another account holds, or an empty
// optional. It trusts the indexes in `changes`, so callers check them beforehand.
Stored<std::optional<std::size_t>> SqlStorage::FindTaken(StoreConnection& c, const AccountChanges& changes,
                                                          std::int64_t self) {
    const auto fields = AccountFields();
    for (const auto& [index, value] : changes.values) {
        // Blank values are not compared: several accounts may, for instance, have no e-mail.
        if (!fields[index].unique || value.empty()) continue;
        Query q(c, sql_.FindTaken(fields[index]));
        q.Bind(1, value).Bind(2, self);
        if (q.Next()) return index;
        if (!q.Done()) return Failure<std::optional<std::size_t>>(c);
    }
    return {};
}

// Inside the caller's write transaction.
Stored<std::int64_t> SqlStorage::InsertAccount(StoreConnection& c, const AccountChanges& changes, bool active) {
    const auto fields = AccountFields();
    // Checked before the first statement, because these indexes are used on the field table below.
    // The password is refused as a plain value; only its hash is accepted, through passwordHash.
    for (const auto& [index, value] : changes.values) {
        if (index >= fields.size() || !fields[index].Writable() || fields[index].kind == FieldKind::Password)
            return Stored<std::int64_t>::Fail(StoreError::Failed, {}, "field cannot be written");
    }
    if (!changes.passwordHash) return Stored<std::int64_t>::Fail(StoreError::Failed, {}, "no password hash");
    // The account has no id yet, so 0 is passed as its own.
    auto taken = FindTaken(c, changes, 0);
    if (!taken) return Stored<std::int64_t>::Fail(taken.error, {}, taken.detail);
    if (taken.value) return Stored<std::int64_t>::Fail(StoreError::Duplicate, std::string(fields[*taken.value].name));
    // Each round draws a fresh id. A collision inserts nothing and tries again; after 32
    // collisions the call fails instead of looping on.
    for (int attempt = 0; attempt < 32; ++attempt) {
        Query insert(c, sql_.insertAccount);
        int slot = 1;
        for (std::size_t index : sql_.insertFields) {
            // A field not named in the changes gets its default. If one is named twice, the last
            // value wins, since the loop does not stop at the first.
            std::string_view value = fields[index].defaultValue;
            for (const auto& change : changes.values) {
                if (change.first == index) value = change.second;
            }
            insert.Bind(slot++, value);
        }
        // After the loop `slot` stands just past the fields: with ten fields the hash is value 11,
        // the active flag 12 and the id 13.
        insert.Bind(slot, *changes.passwordHash);
        insert.Bind(slot + 1, std::int64_t{active ? 1 : 0});
        insert.Bind(slot + 2, NewAccountId());
        // No row has three causes: a unique index was hit, the statement failed, or the id was in
        // use. Only the last one is worth another draw.
        if (!insert.Next()) {
            // Another process took a name or an e-mail since the check.
            if (auto field = DuplicateField(insert)) return Stored<std::int64_t>::Fail(StoreError::Duplicate, *field);
            if (!insert.Done()) return Failure<std::int64_t>(c);
            continue;  // the id is taken
        }
        const std::int64_t id = insert.Int(0);
        const std::string text = std::to_string(id);
        // The drawn id may have belonged to a deleted account. Progress and course data are stored
        // under the id as text, and the new account would otherwise inherit them.
        for (const std::string* sql : {&sql_.clearProgress, &sql_.clearCourse}) {
            Query clear(c, *sql);
            clear.Bind(1, text);
            if (!clear.Run()) return Failure<std::int64_t>(c);
        }
        return id;
    }
    return Stored<std::int64_t>::Fail(StoreError::Failed, {}, "no free account id found");
}

// Uses the caller's connection, so the mail exists only if the caller's transaction commits. The
// result is the id of the queued row.
Stored<std::int64_t> SqlStorage::QueueMail(StoreConnection& c, std::int64_t account, const Mail& mail) {
    Query q(c, sql_.queueMail);
    q.Bind(1, account).Bind(2, mail.kind).Bind(3, mail.to).Bind(4, mail.subject).Bind(5, mail.body);
    q.Bind(6, mail.link);
    if (!q.Next()) return Failure<std::int64_t>(c);
    return q.Int(0);
}

// Clears expired codes on each insert, which keeps the table small without a separate clean-up
// job. Callers hold a transaction open around both statements.
Stored<Nothing> SqlStorage::InsertCode(StoreConnection& c, const CodeMail& code, std::int64_t account) {
    Query purge(c, sql_.purgeCodes);
    purge.Bind(1, NowSeconds());
    if (!purge.Run()) return Failure<Nothing>(c);
    Query q(c, sql_.insertCode);
    q.Bind(1, code.digest).Bind(2, static_cast<std::int64_t>(code.kind)).Bind(3, account).Bind(4, code.expiresAt);
    if (!q.Run()) return Failure<Nothing>(c);
    return {};
}

Stored<std::int64_t> SqlStorage::CreateAccount(const AccountChanges& changes, bool active) {
    // The macro brings the leased connection `c` into scope; its argument is the method's result
    // type, needed for the failure it returns.
    SQL_LEASE_OR_FAIL(std::int64_t);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<std::int64_t>(c);
    auto created = InsertAccount(c, changes, active);
    if (!created) return created;
    if (!tx.Commit()) return Failure<std::int64_t>(c);
    return created.value;
}

// Account, activation code and mail are written in one transaction, so there is no account without
// its code and no mail for an account that was not created. The account starts inactive.
Stored<Registered> SqlStorage::CreateAccountWithMail(const AccountChanges& changes, const CodeMail& activation) {
    SQL_LEASE_OR_FAIL(Registered);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<Registered>(c);
    auto created = InsertAccount(c, changes, false);
    if (!created) return Stored<Registered>::Fail(created.error, created.field, created.detail);
    // The fault points lie between the writes while the transaction is still open, so a fault
    // raised here meets a partly written registration.
    Fault("account-written");
    auto code = InsertCode(c, activation, created.value);
    if (!code) return Stored<Registered>::Fail(code.error, {}, code.detail);
    Fault("code-written");
    auto mail = QueueMail(c, created.value, activation.mail);
    if (!mail) return Stored<Registered>::Fail(mail.error, {}, mail.detail);
    Fault("mail-queued");
    if (!tx.Commit()) return Failure<Registered>(c);
    return Registered{created.value, mail.value};
}

Stored<AccountRecord> SqlStorage::GetAccount(std::int64_t id) {
    SQL_LEASE_OR_FAIL(AccountRecord);
    Query q(c, sql_.selectAccount);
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
    // One value per entry of AccountFields, at the same index. The password's place stays empty;
    // the hash is only in passwordHash.
    record.values.resize(fields.size());
    // Columns 0 to 2 are id, active flag and hash. Only the default case moves on to the next
    // column, so a field left out of selectAccount must be one of the three kinds named in the
    // switch, or all later values would shift.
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

Stored<Nothing> SqlStorage::UpdateAccount(std::int64_t id, const AccountChanges& changes) {
    SQL_LEASE_OR_FAIL(Nothing);
    const auto fields = AccountFields();
    for (const auto& [index, value] : changes.values) {
        if (index >= fields.size() || !fields[index].Writable() || fields[index].kind == FieldKind::Password)
            return Stored<Nothing>::Fail(StoreError::Failed, {}, "field cannot be written");
    }
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<Nothing>(c);
    {
        // Needed for the NotFound answer, because an UPDATE that matches no row still succeeds.
        Query exists(c, sql_.accountExistsForUpdate);
        exists.Bind(1, id);
        if (!exists.Next()) {
            if (exists.Done()) return Stored<Nothing>::Fail(StoreError::NotFound);
            return Failure<Nothing>(c);
        }
    }
    // Run after the existence check and in the same transaction. The account's own id is passed,
    // so sending an unchanged name again is accepted.
    auto taken = FindTaken(c, changes, id);
    if (!taken) return Stored<Nothing>::Fail(taken.error, {}, taken.detail);
    if (taken.value) return Stored<Nothing>::Fail(StoreError::Duplicate, std::string(fields[*taken.value].name));
    for (const auto& [index, value] : changes.values) {
        Query q(c, sql_.UpdateField(fields[index]));
        q.Bind(1, value).Bind(2, id);
        if (!q.Run()) {
            // Another process may have taken the value after FindTaken looked; the unique index
            // catches that and the answer is the same Duplicate. Fields already updated in this
            // call are not committed.
            if (auto field = DuplicateField(q)) return Stored<Nothing>::Fail(StoreError::Duplicate, *field);
            return Failure<Nothing>(c);
        }
    }
    // Without a new hash the stored password stays as it is.
    if (changes.passwordHash) {
        Query q(c, sql_.updatePassword);
        q.Bind(1, *changes.passwordHash).Bind(2, id);
        if (!q.Run()) return Failure<Nothing>(c);
    }
    if (!tx.Commit()) return Failure<Nothing>(c);
    return {};
}

Stored<Nothing> SqlStorage::DeleteAccount(std::int64_t id) {
    SQL_LEASE_OR_FAIL(Nothing);
    Query q(c, sql_.deleteAccount);
    q.Bind(1, id);
    if (!q.Run()) return Failure<Nothing>(c);
    // The statement succeeds even when it matches nothing, so the row count is what shows an
    // unknown id.
    if (q.Changes() == 0) return Stored<Nothing>::Fail(StoreError::NotFound);
    return {};
}

Stored<Nothing> SqlStorage::SetAccountActive(std::int64_t id, bool active) {
    SQL_LEASE_OR_FAIL(Nothing);
    Query q(c, sql_.setActive);
    q.Bind(1, std::int64_t{active ? 1 : 0}).Bind(2, id);
    if (!q.Run()) return Failure<Nothing>(c);
    // Matched rows are counted even if the flag already had this value, so activating an active
    // account is not reported as NotFound.
    if (q.Changes() == 0) return Stored<Nothing>::Fail(StoreError::NotFound);
    return {};
}

// Lists accounts whose user name matches before those whose e-mail matches. One text can be one
// person's name and another's e-mail, so there may be several candidates. No password is checked
// here; the hash goes out with each.
Stored<std::vector<LoginCandidate>> SqlStorage::FindLogin(const std::string& name) {
    SQL_LEASE_OR_FAIL(std::vector<LoginCandidate>);
    std::vector<LoginCandidate> found;
    for (const std::string* sql : {&sql_.loginByName, &sql_.loginByEmail}) {
        Query q(c, *sql);
        q.Bind(1, name);
        while (q.Next()) found.push_back({q.Int(0), q.Int(1) != 0, q.Text(2)});
        if (!q.Done()) return Failure<std::vector<LoginCandidate>>(c);
    }
    return found;
}

Stored<std::optional<std::int64_t>> SqlStorage::FindByEmail(const std::string& email) {
    SQL_LEASE_OR_FAIL(std::optional<std::int64_t>);
    Query q(c, sql_.findByEmail);
    q.Bind(1, email);
    if (q.Next()) return q.Int(0);
    if (!q.Done()) return Failure<std::optional<std::int64_t>>(c);
    // An unknown e-mail is a successful answer with nothing in it, unlike a database failure.
    return {};
}

Stored<std::vector<std::string>> SqlStorage::FindSimilar(std::size_t checkField, const std::string& value,
                                                         std::size_t returnField) {
    SQL_LEASE_OR_FAIL(std::vector<std::string>);
    const auto fields = AccountFields();
    // Checked before any SQL is built. Password fields are refused on both sides, so a hash can be
    // neither searched for nor returned.
    if (checkField >= fields.size() || returnField >= fields.size() ||
        fields[checkField].kind == FieldKind::Password || fields[returnField].kind == FieldKind::Password)
        return Stored<std::vector<std::string>>::Fail(StoreError::Failed, {}, "field cannot be compared");
    Query q(c, sql_.FindSimilar(fields[checkField], fields[returnField]));
    q.Bind(1, value);
    std::vector<std::string> values;
    while (q.Next()) values.push_back(q.Text(0));
    if (!q.Done()) return Failure<std::vector<std::string>>(c);
    return values;
}

Stored<Nothing> SqlStorage::StoreCode(CodeKind kind, const std::string& digest, std::int64_t account,
                                      std::int64_t expiresAt) {
    SQL_LEASE_OR_FAIL(Nothing);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<Nothing>(c);
    // InsertCode reads only the kind, digest and expiry, so the mail part stays empty and no mail
    // is queued.
    CodeMail code;
    code.kind = kind;
    code.digest = digest;
    code.expiresAt = expiresAt;
    auto stored = InsertCode(c, code, account);
    if (!stored) return stored;
    if (!tx.Commit()) return Failure<Nothing>(c);
    return {};
}

Stored<std::optional<std::int64_t>> SqlStorage::TakeCode(CodeKind kind, const std::string& digest,
                                                         std::int64_t now) {
    SQL_LEASE_OR_FAIL(std::optional<std::int64_t>);
    // Finding and deleting share one transaction, so that a code cannot be used twice.
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<std::optional<std::int64_t>>(c);
    std::optional<std::int64_t> account;
    {
        Query q(c, sql_.findCode);
        q.Bind(1, digest).Bind(2, static_cast<std::int64_t>(kind)).Bind(3, now);
        if (q.Next()) account = q.Int(0);
        else if (!q.Done()) return Failure<std::optional<std::int64_t>>(c);
    }
    // An unknown, expired or different kind of code ends up here, and nothing has been deleted.
    if (!account) return {};
    // One use ends every code of that kind the account holds: an older link must not
    // undo what the newer one did.
    Query q(c, sql_.deleteCodes);
    q.Bind(1, *account).Bind(2, static_cast<std::int64_t>(kind));
    // The account is handed out only after the commit: if that fails, the codes remain and the
    // caller must not act on them.
    if (!q.Run() || !tx.Commit()) return Failure<std::optional<std::int64_t>>(c);
    return account;
}

// Code and mail are committed together, so a queued mail does not carry a code the database lacks.
// Returns the mail's id.
Stored<std::int64_t> SqlStorage::StoreCodeWithMail(const CodeMail& code, std::int64_t account) {
    SQL_LEASE_OR_FAIL(std::int64_t);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<std::int64_t>(c);
    auto stored = InsertCode(c, code, account);
    if (!stored) return Stored<std::int64_t>::Fail(stored.error, {}, stored.detail);
    auto mail = QueueMail(c, account, code.mail);
    if (!mail) return mail;
    if (!tx.Commit()) return Failure<std::int64_t>(c);
    return mail.value;
}

// Only reads: a mail stays queued until DeleteQueuedMail removes it, and so is still listed after
// a restart.
Stored<std::vector<QueuedMail>> SqlStorage::QueuedMails() {
    SQL_LEASE_OR_FAIL(std::vector<QueuedMail>);
    Query q(c, sql_.queuedMails);
    std::vector<QueuedMail> mails;
    while (q.Next()) mails.push_back({q.Int(0), Mail{q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Text(5)}});
    if (!q.Done()) return Failure<std::vector<QueuedMail>>(c);
    return mails;
}

Stored<std::optional<QueuedMail>> SqlStorage::GetQueuedMail(std::int64_t id) {
    SQL_LEASE_OR_FAIL(std::optional<QueuedMail>);
    Query q(c, sql_.queuedMail);
    q.Bind(1, id);
    if (q.Next()) return QueuedMail{q.Int(0), Mail{q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Text(5)}};
    if (!q.Done()) return Failure<std::optional<QueuedMail>>(c);
    return {};
}

// Deleting a mail that is already gone counts as success, so the call can be repeated.
Stored<Nothing> SqlStorage::DeleteQueuedMail(std::int64_t id) {
    SQL_LEASE_OR_FAIL(Nothing);
    Query q(c, sql_.deleteMail);
    q.Bind(1, id);
    if (!q.Run()) return Failure<Nothing>(c);
    return {};
}

// Updates all entries of one user name on every leaderboard and returns how many there were.
// Scores and reached times are not touched, so ranking orders stay valid.
Stored<std::int64_t> SqlStorage::RefreshEntries(const std::string& username, const EntryRefresh& refresh) {
    SQL_LEASE_OR_FAIL(std::int64_t);
    Query q(c, sql_.refreshEntries);
    q.Bind(1, refresh.country);
    // Values 2 to 6 are the names of students 1 to 5 and values 7 to 11 the avatars, so student 3
    // takes value 4. Value 12 picks the user.
    for (int i = 0; i < 5; ++i) q.Bind(2 + i, refresh.studentNames[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 5; ++i) q.Bind(7 + i, refresh.avatars[static_cast<std::size_t>(i)]);
    q.Bind(12, username);
    if (!q.Run()) return Failure<std::int64_t>(c);
    return q.Changes();
}

Stored<Nothing> SqlStorage::StoreSession(const std::string& digest, std::int64_t account, std::int64_t expiresAt) {
    SQL_LEASE_OR_FAIL(Nothing);
    Transaction tx(c, true);
    if (!tx.Open()) return Failure<Nothing>(c);
    // Sessions that ran out are removed whenever a new one is stored, in the same transaction.
    Query purge(c, sql_.purgeSessions);
    purge.Bind(1, NowSeconds());
    if (!purge.Run()) return Failure<Nothing>(c);
    Query q(c, sql_.insertSession);
    q.Bind(1, digest).Bind(2, account).Bind(3, expiresAt);
    if (!q.Run() || !tx.Commit()) return Failure<Nothing>(c);
    return {};
}

// An expired session is treated as unknown even while its row still waits for the next purge.
Stored<std::optional<std::int64_t>> SqlStorage::SessionAccount(const std::string& digest, std::int64_t now) {
    SQL_LEASE_OR_FAIL(std::optional<std::int64_t>);
    Query q(c, sql_.sessionAccount);
    q.Bind(1, digest).Bind(2, now);
    if (q.Next()) return std::optional<std::int64_t>(q.Int(0));
    if (!q.Done()) return Failure<std::optional<std::int64_t>>(c);
    return {};
}

// Succeeds also when the account has no session.
Stored<Nothing> SqlStorage::EndSessions(std::int64_t account) {
    SQL_LEASE_OR_FAIL(Nothing);
    Query q(c, sql_.endSessions);
    q.Bind(1, account);
    if (!q.Run()) return Failure<Nothing>(c);
    return {};
}

Stored<Nothing> SqlStorage::SaveCourse(const std::string& account, const std::string& live) {
    SQL_LEASE_OR_FAIL(Nothing);
    Query q(c, sql_.saveCourse);
    q.Bind(1, account).Bind(2, live);
    if (!q.Run()) return Failure<Nothing>(c);
    return {};
}

Stored<Nothing> SqlStorage::SaveProgress(const StudentProgress& p) {
    SQL_LEASE_OR_FAIL(Nothing);
    Query q(c, sql_.saveProgress);
    // The order follows the column list of saveProgress. The badges saved here are the ones
    // leaderboard entries show through their join.
    q.Bind(1, p.account).Bind(2, p.student).Bind(3, p.points).Bind(4, p.course).Bind(5, p.progress);
    q.Bind(6, std::int64_t{p.badges});
    if (!q.Run()) return Failure<Nothing>(c);
    return {};
}

// Rows come in slot number order, so student "2" precedes "10", which plain text order would
// reverse. An account without progress gives an empty list.
Stored<std::vector<StudentProgress>> SqlStorage::LoadProgress(const std::string& account) {
    SQL_LEASE_OR_FAIL(std::vector<StudentProgress>);
    Query q(c, sql_.loadProgress);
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
    // An error part way through discards the rows already read, so a caller does not mistake a
    // partial list for the whole.
    if (!q.Done()) return Failure<std::vector<StudentProgress>>(c);
    return rows;
}

}  // namespace learning
