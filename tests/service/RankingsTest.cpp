/*
 * Checks the in-memory leaderboard order by itself, with no database or HTTP. One test installs a
 * board, applies random moves and compares pages and positions with a fresh sort; the other covers
 * the edges of pages, boards that were not installed and a move that does not fit. A board has to
 * be installed before it can answer or take moves.
 */
#include "service/Rankings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

using learning::RankKey;
using learning::Rankings;

// Many random posts into the in-memory order, checked against a plain sort of the same
// entries after every step.
TEST(ServiceRankings, StaysTheSortedOrderOfItsEntriesThroughMoves) {
    Rankings rankings;
    std::map<std::int64_t, RankKey> entries;
    // The fixed seed makes a failing step come back on the next run.
    std::mt19937 random(11);
    std::int64_t clock = 0;
    // 40 entries share 20 possible scores, so ties are certain and the later parts of the key
    // decide them. The rising clock keeps all keys distinct.
    for (std::int64_t id = 1; id <= 40; ++id) entries[id] = {static_cast<std::int64_t>(random() % 20), ++clock, id};
    auto sorted = [&] {
        std::vector<RankKey> keys;
        for (const auto& [id, key] : entries) keys.push_back(key);
        std::sort(keys.begin(), keys.end(), Rankings::Before);
        return keys;
    };
    rankings.Install("b", sorted());

    for (int step = 0; step < 500; ++step) {
        // Ids run from 1 to 50 but only 1 to 40 were installed, so 41 to 50 first enter through
        // Move with an empty `from`.
        const std::int64_t id = static_cast<std::int64_t>(random() % 50) + 1;  // some are new
        RankKey next{static_cast<std::int64_t>(random() % 20), ++clock, id};
        auto it = entries.find(id);
        std::optional<RankKey> from;
        if (it != entries.end()) from = it->second;
        rankings.Move("b", from, next);
        entries[id] = next;

        const auto expected = sorted();
        std::vector<std::int64_t> ids;
        std::int64_t count = 0;
        // At most 50 entries exist, so a limit of 1000 returns the whole order.
        ASSERT_TRUE(rankings.Page("b", 0, 1000, ids, count));
        ASSERT_EQ(count, static_cast<std::int64_t>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(ids[i], expected[i].id) << "step " << step;
        const auto& probe = expected[static_cast<std::size_t>(random() % expected.size())];
        // Positions count from 1: the entry at index 0 has position 1.
        ASSERT_EQ(rankings.Position("b", probe),
                  std::find(expected.begin(), expected.end(), probe) - expected.begin() + 1);
    }
}

TEST(ServiceRankings, PagesClipToTheEntriesAndUnknownBoardsAreNotLoaded) {
    Rankings rankings;
    std::vector<std::int64_t> ids;
    std::int64_t count = -1;
    EXPECT_FALSE(rankings.Page("none", 0, 20, ids, count));
    EXPECT_FALSE(rankings.Position("none", {1, 1, 1}));
    rankings.Move("none", std::nullopt, {1, 1, 1});  // not loaded: nothing to keep in step
    EXPECT_FALSE(rankings.Loaded("none"));

    rankings.Install("b", {{9, 1, 1}, {8, 2, 2}, {7, 3, 3}});
    struct Case {
        std::int64_t start, limit;
        std::vector<std::int64_t> ids;
    };
    // Starting at 3, just past the end, gives an empty page while the count stays 3. With start 2
    // and limit INT64_MAX, a plain start + limit would overflow.
    for (const Case& c : std::vector<Case>{{0, 2, {1, 2}}, {1, 20, {2, 3}}, {3, 5, {}}, {0, 0, {}},
                                           {2, INT64_MAX, {3}}}) {
        ASSERT_TRUE(rankings.Page("b", c.start, c.limit, ids, count));
        EXPECT_EQ(ids, c.ids) << c.start << "+" << c.limit;
        EXPECT_EQ(count, 3);
    }
    // Score and time match the first entry and only the id differs, so the whole key must match.
    EXPECT_FALSE(rankings.Position("b", {9, 1, 4}));  // no such entry

    // A move from a key the order does not hold means it is out of step: it is forgotten.
    rankings.Move("b", RankKey{5, 5, 9}, {6, 6, 9});
    EXPECT_FALSE(rankings.Loaded("b"));
}

}  // namespace
