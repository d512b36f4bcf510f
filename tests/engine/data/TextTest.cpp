/*
 * Strings are held as UTF-8, while lengths are counted in 16-bit units, and the tests cover what
 * follows from that for reversing and converting. The rest checks case mapping, trimming and
 * comparison, which may depend on a culture given as an argument or set as the current one. Sort
 * keys are tested against Compare itself, so the two must agree on order.
 */
#include "engine/data/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::data {
namespace {

const std::string kGrinning = "\xF0\x9F\x98\x80";  // U+1F600, two 16-bit units

TEST(Text, CountsAndReversesSixteenBitUnits) {
    // The emoji takes two units, so the mixed text counts 1 + 2 + 1 = 4, yet its pair survives
    // reversal intact. The accent is moved like any other unit and ends up after the x. An invalid
    // byte counts as one unit and comes out as U+FFFD.
    const struct {
        std::string text;
        int units;
        std::string reversed;
    } cases[] = {
        {"", 0, ""},
        {"abc", 3, "cba"},
        {"Дом", 3, "моД"},
        {"a" + kGrinning + "b", 4, "b" + kGrinning + "a"},
        {"e\xCC\x81x", 3, "x\xCC\x81" "e"},  // a combining accent is a unit of its own
        {"\xFF", 1, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Utf16Length(c.text), c.units);
        EXPECT_EQ(Reverse(c.text), c.reversed);
        EXPECT_EQ(static_cast<int>(ToUtf16(c.text).size()), c.units);
    }
    // The 16-bit overload swaps the halves of the pair as well, unlike the UTF-8 one above.
    EXPECT_EQ(Reverse(u"ab\U0001F600"), u"\xDE00\xD83D" "ba");
}

TEST(Text, ConvertsBetweenUtf8AndUtf16) {
    std::string mixed = "aß日" + kGrinning;
    EXPECT_EQ(ToUtf16(mixed), u"aß日\U0001F600");
    EXPECT_EQ(ToUtf8(ToUtf16(mixed)), mixed);
    // A surrogate without its partner becomes U+FFFD. The literal is split because b is a hex
    // digit and would otherwise extend the escape.
    EXPECT_EQ(ToUtf8(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_TRUE(IsValidUtf8(mixed));
    EXPECT_FALSE(IsValidUtf8("\xC3"));
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // an encoded surrogate
}

TEST(Text, MapsCaseCharacterByCharacter) {
    // Each character maps to exactly one, so ß stays as it is instead of growing to SS. Turkish
    // pairs i with İ and ı with I, which is why the same four letters give different results under
    // en-US and tr-TR.
    const struct {
        std::string_view culture, text, upper, lower;
    } cases[] = {
        {"en-US", "Hello, Мир!", "HELLO, МИР!", "hello, мир!"},
        {"en-US", "straße", "STRAßE", "straße"},
        {"en-US", "iIİı", "IIİI", "iiiı"},
        {"tr-TR", "iIİı", "İIİI", "iıiı"},
        {"de-DE", "ÄÖÜ äöü", "ÄÖÜ ÄÖÜ", "äöü äöü"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.culture) + " " + std::string(c.text));
        EXPECT_EQ(ToUpper(c.text, c.culture), c.upper);
        EXPECT_EQ(ToLower(c.text, c.culture), c.lower);
    }
    EXPECT_EQ(ToUpperInvariant("iı"), "II");
    EXPECT_EQ(ToLowerInvariant("İI"), "ii");

    ASSERT_TRUE(SetCurrentCulture("tr-TR"));
    EXPECT_EQ(ToUpper("i"), "İ");
    // The invariant mapping ignores the current culture, even where Turkish would give a dotted
    // capital.
    EXPECT_EQ(ToUpperInvariant("i"), "I");
}

TEST(Text, TrimsUnicodeWhiteSpace) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"  a b  ", "a b"},
        {"\t\r\n x\n", "x"},
        {"\xC2\xA0nbsp\xE3\x80\x80", "nbsp"},  // no-break space, ideographic space
        {" \xE2\x80\x8B ", "\xE2\x80\x8B"},    // zero-width space is not white space
        {"   ", ""},
    };
    for (auto [text, trimmed] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Trim(text), trimmed);
    }
    EXPECT_EQ(TrimStart("  a  "), "a  ");
    EXPECT_EQ(TrimEnd("  a  "), "  a");
}

TEST(Text, ComparesByTheCulturesRules) {
    // German sorts ä with a; Swedish puts it after z.
    EXPECT_LT(Compare("ä", "z", "de-DE"), 0);
    EXPECT_GT(Compare("ä", "z", "sv-SE"), 0);
    EXPECT_LT(Compare("apple", "Banana", "en-US"), 0);  // not byte order
    // Case only breaks ties, with the small letter first. Ignoring case removes this difference
    // but not the accent's below.
    EXPECT_LT(Compare("a", "A", "en-US"), 0);
    EXPECT_EQ(Compare("a", "A", "en-US", CompareOptions::IgnoreCase), 0);
    EXPECT_NE(Compare("a", "á", "en-US", CompareOptions::IgnoreCase), 0);
    EXPECT_EQ(Compare("same", "same", kInvariantCulture), 0);

    ASSERT_TRUE(SetCurrentCulture("sv-SE"));
    EXPECT_GT(Compare("ä", "z"), 0);
}

TEST(Text, SortKeysOrderTextsAsComparingThemDoes) {
    const std::vector<std::string> texts = {"", "a", "A", "á", "ä", "z", "Z", "apple", "Banana", "Student 10",
                                            "Student 9", "student 9", "10", "9", "Дом", kGrinning, "a\xFF"};
    // Comparing two keys may return a number of any size, so only its sign counts. Compare's own
    // result is used as it is and must therefore be exactly -1, 0 or 1.
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const char* culture : {"en-US", "sv-SE", ""})
        for (CompareOptions options : {CompareOptions::None, CompareOptions::IgnoreCase})
            for (const std::string& a : texts)
                for (const std::string& b : texts) {
                    // Every text meets every other in both orders, and itself, under each culture
                    // and option.
                    SCOPED_TRACE(std::string(culture) + ": '" + a + "' and '" + b + "'");
                    EXPECT_EQ(sign(SortKey(a, culture, options).compare(SortKey(b, culture, options))),
                              Compare(a, b, culture, options));
                }
}

TEST(Text, EqualsIgnoreCaseUpperCasesInvariantly) {
    EXPECT_TRUE(EqualsIgnoreCase("UserName", "username"));
    EXPECT_TRUE(EqualsIgnoreCase("ДОМ", "дом"));
    EXPECT_FALSE(EqualsIgnoreCase("user", "users"));
}

TEST(Culture, IsSettableAndFallsBackForUnknownNames) {
    ASSERT_TRUE(SetCurrentCulture("de_DE.UTF-8"));
    EXPECT_EQ(CurrentCulture(), "de-DE");
    // A refused name must leave the earlier culture in place, as the check after these two calls
    // confirms.
    EXPECT_FALSE(SetCurrentCulture("xx-QQ"));
    EXPECT_FALSE(SetCurrentCulture(""));
    EXPECT_EQ(CurrentCulture(), "de-DE");

    // The encoding after the dot and the modifier after the @ are dropped. Names without a usable
    // culture, such as C, POSIX or an unknown one, fall back to en-US.
    const std::pair<std::string_view, std::string_view> environment[] = {
        {"", "en-US"}, {"C", "en-US"}, {"POSIX", "en-US"}, {"C.UTF-8", "en-US"},
        {"fr_FR.UTF-8", "fr-FR"}, {"de_DE@euro", "de-DE"}, {"qq_ZZ", "en-US"},
    };
    for (auto [value, culture] : environment) {
        SCOPED_TRACE(value);
        EXPECT_EQ(CultureFromEnvironmentValue(value), culture);
    }
}

}  // namespace
}  // namespace engine::data
