#include "service/SqliteStorage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <shared_mutex>
#include <string_view>

#include "service/Rankings.h"
#include "service/SqliteDriver.h"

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

// The number of scripts is also the newest version: with two scripts a database at version 2 is
// current, and one at version 1 still needs the script at index 1.
constexpr int kLatestVersion = static_cast<int>(std::size(kMigrations));

// Ties on a leaderboard go to whoever reached the score first; the clock is made strictly
// increasing so that two posts in the same microsecond still have an order.
std::int64_t NextReached() {
    // Shared by all threads and connections of the process; it starts at 0, so the first value is
    // simply the clock's.
    static std::atomic<std::int64_t> last{0};
    using namespace std::chrono;
    std::int64_t now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    std::int64_t previous = last.load();
    std::int64_t next = 0;
    // With last = 1000 and a clock of 1000, the result is 1001; if the clock is set back to 990,
    // it is 1001 as well. When another thread gets in between, the exchange fails and reloads
    // `previous`, so the maximum is worked out again and no value is given out twice.
    do {
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

}  // namespace

struct SqliteStorage::Impl {
    explicit Impl(const SqlStatements& statements) : sql(statements) {}
    const SqlStatements& sql;
    Rankings rankings;
    // A reader of a leaderboard takes the in-memory order and the rows in one step under the
    // shared side; a writer moves the order and commits under the exclusive side. So a reader
    // sees either both the old order and the old rows or both the new ones, never a mix.
    // Taken only by code that holds no database write lock yet waits for none, or the two
    // locks could wait for each other.
    std::shared_mutex visible;

    // Position by counting the entries ahead; used while a leaderboard is not loaded.
    Stored<std::int64_t> CountedPosition(StoreConnection& c, std::int64_t id) {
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
    Stored<std::optional<ScoreEntry>> EntryRow(StoreConnection& c, std::int64_t id) {
        Query q(c, sql.entryRow);
        q.Bind(1, id);
        if (!q.Next()) {
            if (q.Done()) return {};
            return Failure<std::optional<ScoreEntry>>(c);
        }
        return ReadEntry(q);
    }

    Stored<std::optional<ScoreEntry>> RankedEntry(StoreConnection& c, const std::string& leaderboard, const RankKey& key) {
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

    // The move of one entry in the ranking. `from` is empty for a new entry, and equals `to` when
    // the posted score did not beat the stored one.
    struct Submitted {
        std::optional<RankKey> from;
        RankKey to;
    };

    // Keeps the better of the stored and the posted score; the shown texts follow the
    // latest post. Says where the entry moved in the ranking.
    Stored<Submitted> Submit(StoreConnection& c, const ScoreSubmission& s) {
        const std::int64_t now = NextReached();
        Query find(c, sql.findEntry);
        find.Bind(1, s.leaderboard).Bind(2, s.username).Bind(3, s.student);
        if (find.Next()) {
            const RankKey old{find.Int(1), find.Int(2), find.Int(0)};
            const bool better = s.score > old.score;
            Query update(c, sql.updateEntry);
            update.Bind(1, s.studentName).Bind(2, s.country).Bind(3, s.avatar);
            for (int i = 0; i < 5; ++i) update.Bind(4 + i, s.avatars[static_cast<std::size_t>(i)]);
            const RankKey next = better ? RankKey{s.score, now, old.id} : old;
            update.Bind(9, next.score).Bind(10, next.reached).Bind(11, old.id);
            if (!update.Run()) return Failure<Submitted>(c);
            return Submitted{old, next};
        }
        if (!find.Done()) return Failure<Submitted>(c);
        Query insert(c, sql.insertEntry);
        insert.Bind(1, s.leaderboard).Bind(2, s.username).Bind(3, s.student).Bind(4, std::int64_t{s.score});
        insert.Bind(5, now).Bind(6, s.studentName).Bind(7, s.country).Bind(8, s.avatar);
        for (int i = 0; i < 5; ++i) insert.Bind(9 + i, s.avatars[static_cast<std::size_t>(i)]);
        if (!insert.Next()) return Failure<Submitted>(c);
        const std::int64_t id = insert.Int(0);
        Query count(c,
                    "INSERT INTO leaderboards (name, entries) VALUES (?, 1)"
                    " ON CONFLICT (name) DO UPDATE SET entries = entries + 1");
        count.Bind(1, s.leaderboard);
        if (!count.Run()) return Failure<Submitted>(c);
        return Submitted{std::nullopt, RankKey{s.score, now, id}};
    }


    // Loads a leaderboard's order from the database. Runs under the write lock, so that
    // no write can land between reading the order and installing it.
    Stored<bool> LoadRanking(StoreConnection& c, const std::string& leaderboard) {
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

SqliteStorage::SqliteStorage(std::unique_ptr<SqliteDriver> driver)
    : SqlStorage(std::move(driver)), impl_(std::make_unique<Impl>(sql_)) {}
SqliteStorage::~SqliteStorage() = default;

int SqliteStorage::SchemaVersion() { return kLatestVersion; }

std::unique_ptr<SqliteStorage> SqliteStorage::Open(const std::string& path, std::string& error) {
    std::unique_ptr<SqliteStorage> storage(new SqliteStorage(std::make_unique<SqliteDriver>(path)));
    auto lease = storage->pool_.Acquire(error);
    if (!lease) return nullptr;
    StoreConnection& c = *lease;
    {
        Query wal(c, "PRAGMA journal_mode = WAL");
        if (!wal.Next() || wal.Text(0) != "wal") {
            error = "the database cannot use write-ahead logging: " + c.Error();
            return nullptr;
        }
    }
    if (!storage->Migrate(c, kMigrations, nullptr, error)) return nullptr;
    return storage;
}

#define LEASE_OR_FAIL(T) SQL_LEASE_OR_FAIL(T)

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
    Query q(c, sql_.findEntry);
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
    Query q(c, "SELECT " + sql_.entryColumns + ", page.key FROM json_each(?) AS page JOIN scores s ON s.id = page.value" +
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

#undef LEASE_OR_FAIL

}  // namespace learning
