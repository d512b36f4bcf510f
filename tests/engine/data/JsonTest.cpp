/*
 * Checks how plain structs become JSON and back once ENGINE_RECORD and ENGINE_ENUM have listed
 * their members. Entry and Page cover numbers, text, lists, optional and shared values, an enum
 * and nested records. ToJson writes compact text, and FromJson returns either a filled record or
 * an error message. Reading starts from the struct's defaults, so a key that is absent leaves its
 * field as declared.
 */
#include "engine/data/Json.h"

#include <gtest/gtest.h>

#include <cmath>

namespace school {

// The gap between 0 and 2 matters: Hard must be written as its value 2, not as its position 1.
enum class Level { Easy = 0, Hard = 2 };
ENGINE_ENUM(Level, Easy, Hard);

struct Entry {
    std::int32_t score = 0;
    std::string name;
    bool active = true;
    float ratio = 0.5f;
};
// The order of this list is the order of the keys in the written text, which the tests compare
// exactly.
ENGINE_RECORD(Entry, score, name, active, ratio);

struct Page {
    std::int32_t count = 0;
    std::string title = "untitled";
    std::vector<Entry> entries;
    std::vector<std::string> tags;
    std::optional<std::int32_t> best;
    std::shared_ptr<Entry> pinned;
    Level level = Level::Easy;
    double average = 0;
    std::int64_t total = 0;
};
ENGINE_RECORD(Page, count, title, entries, tags, best, pinned, level, average, total);

}  // namespace school

namespace engine::data {
namespace {

using school::Entry;
using school::Page;

TEST(Json, WritesKeysInFieldOrderWithoutWhiteSpace) {
    Page page;
    page.count = 2;
    // The second entry is left empty to show that defaults are written out too, and not skipped.
    page.entries = {{7, "Ann", false, 0.25f}, {}};
    page.tags = {"a", "b \"c\""};
    page.level = school::Level::Hard;
    page.average = 1.5;
    // Too large for 32 bits, so a narrowing step on the way would change it.
    page.total = 5'000'000'000;
    EXPECT_EQ(ToJson(page),
              R"({"count":2,"title":"untitled","entries":[{"score":7,"name":"Ann","active":false,"ratio":0.25},)"
              R"({"score":0,"name":"","active":true,"ratio":0.5}],"tags":["a","b \"c\""],"best":null,"pinned":null,)"
              R"("level":2,"average":1.5,"total":5000000000})");
}

TEST(Json, FloatsAreWrittenAsTheirShortestText) {
    // Includes the largest finite float and the smallest positive one, where too few digits or a
    // range error would show first.
    for (float f : {0.5f, 0.1f, 1.0f, 3.4028235e38f, 1e-45f, -2.75f}) {
        Entry entry;
        entry.ratio = f;
        std::string text = ToJson(entry);
        auto back = FromJson<Entry>(text);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->ratio, f) << text;
    }
    Entry tenth;
    tenth.ratio = 0.1f;
    // Widened to double, 0.1f would be written as 0.10000000149011612. The closing brace in the
    // search makes sure that nothing follows the 0.1.
    EXPECT_NE(ToJson(tenth).find("\"ratio\":0.1}"), std::string::npos) << ToJson(tenth);
}

TEST(Json, RoundTripsNestedRecordsAndAbsentValues) {
    Page page;
    page.count = -3;
    page.title = "Über \xF0\x9F\x98\x80";
    page.entries = {{1, "x", true, 2.0f}};
    page.best = 12;
    page.pinned = std::make_shared<Entry>(Entry{9, "pin", false, 0.75f});
    page.level = school::Level::Hard;
    page.average = 0.1;
    page.total = -9'000'000'000;
    auto back = FromJson<Page>(ToJson(page));
    ASSERT_TRUE(back) << back.error();
    // Page has no equality operator, so the two records are compared through their text.
    EXPECT_EQ(ToJson(*back), ToJson(page));
    ASSERT_TRUE(back->pinned);
    EXPECT_EQ(back->pinned->name, "pin");
    EXPECT_EQ(back->best, 12);
}

TEST(Json, IgnoresUnknownKeysAndKeepsDefaultsForAbsentOnes) {
    auto page = FromJson<Page>(R"({"extra":{"deep":[1,2]},"count":4,"entries":[{"name":"n","other":1}]})");
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->count, 4);
    EXPECT_EQ(page->title, "untitled");
    ASSERT_EQ(page->entries.size(), 1u);
    EXPECT_EQ(page->entries[0].name, "n");
    EXPECT_TRUE(page->entries[0].active);
    EXPECT_EQ(page->entries[0].ratio, 0.5f);

    // A null column keeps the field's default; null clears an optional.
    auto nulls = FromJson<Page>(R"({"title":null,"count":null,"best":null,"pinned":null})");
    ASSERT_TRUE(nulls) << nulls.error();
    EXPECT_EQ(nulls->title, "untitled");
    EXPECT_FALSE(nulls->best);
}

TEST(Json, ReadsNumbersInTheirAcceptedForms) {
    // A whole number written as 5.0 is accepted for an integer, an integer for a double, and an
    // enum by name although it is written as a number. The total is the lowest 64-bit value.
    auto page = FromJson<Page>(R"({"count":5.0,"average":3,"level":"Hard","total":-9223372036854775808})");
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->count, 5);
    EXPECT_EQ(page->average, 3.0);
    EXPECT_EQ(page->level, school::Level::Hard);
    EXPECT_EQ(page->total, INT64_MIN);
}

TEST(Json, RefusesTextThatIsNotJsonOrHoldsAValueOfTheWrongType) {
    // Starts with broken or trailing text, then roots that are not objects, then wrong types. The
    // numbers lie just outside their fields: 2147483648 is one above the 32-bit maximum,
    // 9223372036854775808.0 is 2 to the power 63, and 3.5e38 exceeds the largest float.
    const std::string_view bad[] = {
        "",
        "not json",
        R"({"count":1)",
        R"({"count":1} trailing)",
        R"([1,2])",
        R"("text")",
        R"({"count":"1"})",
        R"({"count":1.5})",
        R"({"count":2147483648})",
        R"({"count":-2147483649})",
        R"({"total":9223372036854775808.0})",
        R"({"entries":[{"ratio":3.5e38}]})",
        R"({"title":5})",
        R"({"entries":{}})",
        R"({"entries":[{"active":"yes"}]})",
        R"({"entries":[5]})",
        R"({"tags":[1]})",
        R"({"level":"Medium"})",
        R"({"pinned":[]})",
    };
    for (std::string_view text : bad) {
        SCOPED_TRACE(text);
        auto page = FromJson<Page>(text);
        EXPECT_FALSE(page);
        EXPECT_FALSE(page.error().empty());
    }
}

TEST(Json, RecordsSitInsideHandBuiltDocuments) {
    Json document;
    document["page"] = Page{};
    document["page"]["count"] = 8;
    EXPECT_EQ(document["page"].get<Page>().count, 8);
    // Using get directly reports a wrong type by throwing, unlike FromJson, which returns the
    // error.
    EXPECT_THROW(Json::parse(R"({"count":"x"})").get<Page>(), nlohmann::json::type_error);

    // The conversions also work with the library's ordinary json type, not only with the Json used
    // above.
    nlohmann::json plain = Entry{3, "e", true, 0.5f};
    EXPECT_EQ(plain.get<Entry>().score, 3);
}

TEST(Json, InvalidUtf8IsReplacedRatherThanFailing) {
    Entry entry;
    // The literal is split because a hex escape takes every hex digit after it, and b is one.
    entry.name = "a\xFF" "b";
    // The stray byte becomes U+FFFD, which is EF BF BD in UTF-8, and the letters around it are
    // kept.
    EXPECT_EQ(ToJson(entry), R"({"score":0,"name":"a)" "\xEF\xBF\xBD" R"(b","active":true,"ratio":0.5})");
}

}  // namespace
}  // namespace engine::data
