/*
 * Patterns are compiled first, and the result holds either a usable regex or an error text. The
 * tests then check the three ways to apply one: FullMatch must consume the whole text, Search
 * finds the first place that fits and reports its groups, and IsMatch only answers yes or no.
 */
#include "engine/data/Regex.h"

#include <gtest/gtest.h>

namespace engine::data {
namespace {

TEST(Regex, WordClassCoversLettersOfEveryScript) {
    auto word = Regex::Compile(R"(\w+)");
    ASSERT_TRUE(word) << word.error();
    for (std::string_view text : {"hello", "привет", "مرحبا", "日本語", "Ελληνικά", "straße", "x_1"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(word->FullMatch(text));
    }
    // The empty text fails because + needs one character, and the lone byte FF is not valid UTF-8.
    for (std::string_view text : {"", "two words", "a-b", "\xFF"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(word->FullMatch(text));
    }
}

TEST(Regex, AddressPatternAcceptsNonLatinLocalParts) {
    auto address = Regex::Compile(
        R"(^[\w!#$%&'*+\-/=?\^_`{|}~]+(\.[\w!#$%&'*+\-/=?\^_`{|}~]+)*@((([\-\w]+\.)+[a-zA-Z]{2,4})|(([0-9]{1,3}\.){3}[0-9]{1,3}))$)");
    ASSERT_TRUE(address) << address.error();
    // Each dot in the local part needs a character after it, which rules out a..b. The final
    // newline must fail too, although $ alone may match before one in some regex dialects.
    const std::pair<std::string_view, bool> cases[] = {
        {"anna@example.com", true},     {"анна.иванова@почта.рф", false},  // the top level must be ASCII
        {"анна.иванова@mail.ru", true}, {"سارة@example.org", true},
        {"a@1.2.3.4", true},            {"a..b@example.com", false},
        {"a@example.c", false},         {"@example.com", false},
        {"a@example.com\n", false},
    };
    for (auto [text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(address->FullMatch(text), valid);
    }
}

TEST(Regex, FullMatchTriesEveryAlternativeToTheEnd) {
    auto either = Regex::Compile("a|ab");
    ASSERT_TRUE(either);
    // The first alternative matches only a and leaves b over, so the matcher has to go back and
    // try the second.
    EXPECT_TRUE(either->FullMatch("ab"));
    EXPECT_FALSE(either->FullMatch("abc"));
}

TEST(Regex, SearchReportsPositionAndGroups) {
    auto pair = Regex::Compile(R"((\d+)(x)?-(\w+))", {.ignoreCase = true});
    ASSERT_TRUE(pair);
    auto match = pair->Search("id: 42-Дом!");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->position, 4u);
    EXPECT_EQ(match->Text(), "42-Дом");
    // Group 0 is the whole match. The optional x took no part, yet its empty slot stays so that
    // the last group keeps index 3.
    ASSERT_EQ(match->groups.size(), 4u);
    EXPECT_EQ(match->groups[1], "42");
    EXPECT_FALSE(match->groups[2]);
    EXPECT_EQ(match->groups[3], "Дом");
    EXPECT_FALSE(pair->Search("no digits"));
    EXPECT_TRUE(pair->IsMatch("7-a"));
}

TEST(Regex, IgnoringCaseFoldsEveryScript) {
    auto plain = Regex::Compile("привет");
    auto folded = Regex::Compile("привет", {.ignoreCase = true});
    ASSERT_TRUE(plain && folded);
    EXPECT_FALSE(plain->FullMatch("ПРИВЕТ"));
    EXPECT_TRUE(folded->FullMatch("ПРИВЕТ"));
}

TEST(Regex, BadPatternsFailWithAReason) {
    // In turn: an unclosed group, an unclosed class, a minimum above the maximum, and bytes that
    // are not UTF-8.
    for (std::string_view pattern : {"(", "[a-", "a{2,1}", "\xFF"}) {
        SCOPED_TRACE(pattern);
        auto regex = Regex::Compile(pattern);
        EXPECT_FALSE(regex);
        EXPECT_NE(regex.error().find("offset"), std::string::npos);
    }
}

}  // namespace
}  // namespace engine::data
