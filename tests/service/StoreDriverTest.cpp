// The store drivers below the one storage: both must step, bind, count and fail alike, since
// every statement is written once for both.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "service/PostgresDriver.h"
#include "service/PostgresStorage.h"
#include "service/SqliteDriver.h"
#include "tests/service/ServiceFixture.h"

namespace {

using learning::Query;
using learning::StoreConnection;
using learning::Transaction;

// Runs the driver layer directly, without starting the service: each test gets its own connection
// and an empty table t in the database the base fixture prepared.
class ServiceStoreDriver : public service_test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop by
        // itself; otherwise it would connect to a store that was found unavailable.
        if (IsSkipped()) return;
        // The form of the address picks the driver: the base fixture leaves either a file path in
        // the temporary folder or the URL of a fresh server schema in options_.db.
        if (learning::PostgresStorage::IsAddress(options_.db))
            driver_ = std::make_unique<learning::PostgresDriver>(options_.db);
        else
            driver_ = std::make_unique<learning::SqliteDriver>(options_.db);
        std::string error;
        connection_ = driver_->Connect(error);
        ASSERT_TRUE(connection_) << error;
        ASSERT_TRUE(connection_->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL, n INTEGER NOT NULL)"))
            << connection_->Error();
        // The index gets an explicit name because the duplicate test expects exactly that name
        // back.
        ASSERT_TRUE(connection_->Exec("CREATE UNIQUE INDEX t_name ON t (name)")) << connection_->Error();
    }
    void TearDown() override {
        // The connection goes before the base class deletes the folder or drops the schema it is
        // using.
        connection_.reset();
        ServiceFixture::TearDown();
    }

    // Returns the id the database hands back through RETURNING, or -1 if the insert failed. Bind
    // positions count from 1, result columns from 0.
    std::int64_t Insert(std::int64_t id, const std::string& name, std::int64_t n) {
        Query q(*connection_, "INSERT INTO t (id, name, n) VALUES (?, ?, ?) RETURNING id");
        q.Bind(1, id).Bind(2, name).Bind(3, n);
        if (!q.Next()) return -1;
        return q.Int(0);
    }
    std::int64_t Rows() {
        Query q(*connection_, "SELECT count(*) FROM t");
        return q.Next() ? q.Int(0) : -1;
    }

    // Declared before the connection, so that it is destroyed after it.
    std::unique_ptr<learning::StoreDriver> driver_;
    std::unique_ptr<StoreConnection> connection_;
};

TEST_F(ServiceStoreDriver, StepsBindsAndCountsAlikeOnEitherDatabase) {
    EXPECT_EQ(Insert(7, "seven", 1), 7);
    EXPECT_EQ(Insert(8, "eight", 1), 8);
    EXPECT_EQ(Insert(9, "nine", 2), 9);

    {
        // Numbered placeholders may come in any order; a '?' inside a quoted text is text.
        Query q(*connection_, "SELECT name, '?' FROM t WHERE n = ?2 AND id > ?1 ORDER BY id");
        // With n = 1 and id > 7 only row 8 fits. Bound in the order written, it would ask for n =
        // 7 and id > 1 and find nothing.
        q.Bind(1, std::int64_t{7}).Bind(2, std::int64_t{1});
        ASSERT_TRUE(q.Next()) << connection_->Error();
        EXPECT_EQ(q.Text(0), "eight");
        EXPECT_EQ(q.Text(1), "?");
        EXPECT_FALSE(q.Next());
        EXPECT_TRUE(q.Done());
    }
    {
        Query q(*connection_, "UPDATE t SET n = n + 10 WHERE n = ?");
        q.Bind(1, std::int64_t{1});
        ASSERT_TRUE(q.Run()) << connection_->Error();
        // Rows 7 and 8 went from n = 1 to 11; row 9 keeps n = 2.
        EXPECT_EQ(q.Changes(), 2);
    }
    // A reused statement starts again from its first row with the new values.
    for (std::int64_t n : {11, 2}) {
        // For 11 both rows 7 and 8 match but only 7 is read, so the second round also shows that
        // the unread row does not leak into the result for 2.
        Query q(*connection_, "SELECT id FROM t WHERE n = ? ORDER BY id");
        q.Bind(1, n);
        ASSERT_TRUE(q.Next());
        EXPECT_EQ(q.Int(0), n == 11 ? 7 : 9);
    }
    {
        // An empty result is a clean end, not a failure.
        Query q(*connection_, "SELECT id FROM t WHERE name = ?");
        q.Bind(1, "none");
        EXPECT_FALSE(q.Next());
        EXPECT_TRUE(q.Done());
    }
}

TEST_F(ServiceStoreDriver, FailuresAreToldFromEmptyResultsAndLeaveNothingWritten) {
    ASSERT_EQ(Insert(1, "one", 1), 1);
    {
        // A taken unique value fails the statement; PostgreSQL names the index it ran into.
        Query q(*connection_, "INSERT INTO t (id, name, n) VALUES (?, ?, ?) RETURNING id");
        // Id 2 is free, so only the name collides.
        q.Bind(1, std::int64_t{2}).Bind(2, "one").Bind(3, std::int64_t{1});
        EXPECT_FALSE(q.Next());
        // Next is false both at the end of the rows and on failure; Done tells the two apart.
        EXPECT_FALSE(q.Done());
        EXPECT_FALSE(connection_->Error().empty());
        if (driver_->Speaks() == learning::Dialect::Postgres) {
            EXPECT_EQ(q.UniqueIndexViolated(), "t_name");
        }
    }
    {
        Query q(*connection_, "SELECT no_such_column FROM t");
        EXPECT_FALSE(q.Next());
        EXPECT_FALSE(q.Done());
        EXPECT_FALSE(q.Run());
    }
    {
        Transaction tx(*connection_, true);
        ASSERT_TRUE(tx.Open()) << connection_->Error();
        // The insert must succeed here, or the count of 1 below would not prove that the row was
        // rolled back.
        EXPECT_EQ(Insert(3, "three", 3), 3);
        // Left without a commit: taken back.
    }
    EXPECT_EQ(Rows(), 1);
    {
        Transaction tx(*connection_, true);
        ASSERT_TRUE(tx.Open());
        EXPECT_EQ(Insert(4, "four", 4), 4);
        EXPECT_TRUE(tx.Commit()) << connection_->Error();
    }
    // Rows 1 and 4 remain.
    EXPECT_EQ(Rows(), 2);
    if (driver_->Speaks() == learning::Dialect::Postgres) {
        // Its texts cannot hold a NUL character: refused before it reaches the server.
        Query q(*connection_, "SELECT ?::text");
        // The length is given because a view made from the bare literal would end at the NUL and
        // hold just "a".
        q.Bind(1, std::string_view("a\0b", 3));
        EXPECT_FALSE(q.Next());
        EXPECT_NE(connection_->Error().find("NUL"), std::string::npos) << connection_->Error();
    }
}

#ifndef SERVICE_STORES_DIR
// Pure text rewriting, so it needs neither the fixture nor a database.
TEST(ServiceStoreDriverPlaceholders, AreNumberedForPostgresOutsideQuotedTextsAndNames) {
    struct Case {
        const char* written;
        const char* numbered;
    } cases[] = {
        {"a = ? AND b = ?", "a = $1 AND b = $2"},
        {"a = ?2 OR b = ?1 OR c = ?12", "a = $2 OR b = $1 OR c = $12"},
        {"x = '?' AND y = ?", "x = '?' AND y = $1"},
        {"\"odd?name\" = ?", "\"odd?name\" = $1"},
        {"substring(s from '^\\s*([+-]?[0-9]{1,18})') = ?", "substring(s from '^\\s*([+-]?[0-9]{1,18})') = $1"},
        {"no values", "no values"},
    };
    // A quoted '?' stays and uses up no number: in the third case the placeholder after it still
    // becomes $1. Explicit numbers are kept and read whole, so ?12 gives $12.
    for (const auto& c : cases) EXPECT_EQ(learning::PostgresDriver::Numbered(c.written), c.numbered) << c.written;
}
#endif

}  // namespace
