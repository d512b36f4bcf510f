/*
 * Tables of input and expected result check how numbers are parsed and formatted. A parser returns
 * an optional, which is empty when the text is refused. Calls that name a culture take their
 * separators from it, while the overloads without one follow the current culture, which two tests
 * set first.
 */
#include "engine/data/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine::data {
namespace {

TEST(Numbers, ParsesInt32WithBlanksAndSignsAndRefusesOverflow) {
    // The accepted rows reach both limits and the first refused ones lie one past them: 2147483647
    // parses, 2147483648 does not. Blanks may surround a number but not split it, and at most one
    // sign may stand directly before the digits.
    const std::pair<std::string_view, std::optional<std::int32_t>> cases[] = {
        {"0", 0},
        {"42", 42},
        {"  -17 ", -17},
        {"+5", 5},
        {"\t7\n", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"- 1", std::nullopt},
        {"1 2", std::nullopt},
        {"1.0", std::nullopt},
        {"1,000", std::nullopt},
        {"0x10", std::nullopt},
        {"１", std::nullopt},  // full-width digit
    };
    for (auto [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseInt32(text), value);
    }
    EXPECT_EQ(ParseInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(ParseInt64("9223372036854775808"), std::nullopt);
}

TEST(Numbers, ParsesDecimalsInTheCulturesFormat) {
    // Group separators are dropped without checking the size of the groups, so en-US reads 3,14 as
    // 314. One that comes before the first digit or after the decimal point is refused. Overflow
    // gives no value, while underflow gives 0. French text may group with a plain space, U+00A0 or
    // U+202F.
    const struct {
        std::string_view culture, text;
        std::optional<double> value;
    } cases[] = {
        {"en-US", "3.14", 3.14},
        {"en-US", " -0.5 ", -0.5},
        {"en-US", "1,234.5", 1234.5},
        {"en-US", "1,2,3", 123},
        {"en-US", ".5", 0.5},
        {"en-US", "5.", 5},
        {"en-US", "1.2345E+123", 1.2345e123},
        {"en-US", "2e-3", 0.002},
        {"en-US", "+1E5", 1e5},
        {"en-US", "Infinity", std::numeric_limits<double>::infinity()},
        {"en-US", "-Infinity", -std::numeric_limits<double>::infinity()},
        {"en-US", "3,14", 314},
        {"en-US", ",5", std::nullopt},
        {"en-US", "1.5,0", std::nullopt},
        {"en-US", "1e", std::nullopt},
        {"en-US", "1e+", std::nullopt},
        {"en-US", ".", std::nullopt},
        {"en-US", "", std::nullopt},
        {"en-US", "1.2.3", std::nullopt},
        {"en-US", "abc", std::nullopt},
        {"en-US", "1e400", std::nullopt},
        {"en-US", "1e-400", 0},
        {"de-DE", "3,14", 3.14},
        {"de-DE", "1.234,5", 1234.5},
        {"de-DE", "-2,5E3", -2500},
        {"de-DE", "3.14", 314},
        {"fr-FR", "1 234,5", 1234.5},
        {"fr-FR", "1\xC2\xA0" "234,5", 1234.5},
        {"fr-FR", "1\xE2\x80\xAF" "234,5", 1234.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.culture) + " \"" + std::string(c.text) + "\"");
        EXPECT_EQ(ParseDouble(c.text, c.culture), c.value);
    }
    // NaN is unequal to itself, so it cannot be a table row. A refusal becomes 0 here and fails
    // the check.
    EXPECT_TRUE(std::isnan(ParseDouble("NaN", "en-US").value_or(0)));
}

TEST(Numbers, FloatParsingRefusesWhatOverflowsAFloat) {
    EXPECT_EQ(ParseFloat("3.4028235E+38", "en-US"), std::numeric_limits<float>::max());
    // This value fits a double but exceeds the largest float, about 3.4028235E+38.
    EXPECT_EQ(ParseFloat("3.5E+38", "en-US"), std::nullopt);
    EXPECT_EQ(ParseFloat("1e-50", "en-US"), 0.0f);
    EXPECT_EQ(ParseFloat("0,25", "de-DE"), 0.25f);

    ASSERT_TRUE(SetCurrentCulture("de-DE"));
    EXPECT_EQ(ParseFloat("0,25"), 0.25f);
    EXPECT_EQ(ParseDouble("1.000"), 1000.0);
    ASSERT_TRUE(SetCurrentCulture("en-US"));
    // The same text now gives 25, since en-US takes the comma for a group separator.
    EXPECT_EQ(ParseFloat("0,25"), 25.0f);
}

TEST(Numbers, FloatTextIsTheGeneralFormatWithSevenDigits) {
    // Seven significant digits decide the form: 1234567 prints plainly, but 12345678 needs eight
    // and is rounded to 1.234568E+07. Negative zero loses its sign.
    const std::pair<float, std::string_view> cases[] = {
        {0.5f, "0.5"},
        {1.0f, "1"},
        {0.25f, "0.25"},
        {0.1f, "0.1"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {-2.5f, "-2.5"},
        {1.0f / 3.0f, "0.3333333"},
        {100.0f, "100"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {1e7f, "1E+07"},
        {1e-5f, "1E-05"},
        {0.0001f, "0.0001"},
        {1.5e-10f, "1.5E-10"},
        {3.4028235e38f, "3.402823E+38"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (auto [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FloatToText(value, "en-US"), text);
    }
    EXPECT_EQ(FloatToText(0.5f, "de-DE"), "0,5");
    // The binary sum is slightly more than 0.3; printing 15 digits rounds the excess away.
    EXPECT_EQ(DoubleToText(0.1 + 0.2, "en-US"), "0.3");
    EXPECT_EQ(DoubleToText(1.0 / 3.0, "en-US"), "0.333333333333333");

    ASSERT_TRUE(SetCurrentCulture("de-DE"));
    EXPECT_EQ(FloatToText(1.5f), "1,5");
}

TEST(Numbers, FormatsDigitPatterns) {
    // A 0 forces a digit and a # omits an insignificant one, so 0 under ### gives empty text.
    // Rounding can add a digit, as 99.99 becomes 100, or remove the minus, as -0.4 becomes 0.
    const struct {
        double value;
        std::string_view pattern, text;
    } cases[] = {
        {7, "000", "007"},
        {-5, "000", "-005"},
        {1234, "000", "1234"},
        {0, "##0", "0"},
        {0, "###", ""},
        {42, "##0", "42"},
        {33.5, "##0", "34"},
        {32.5, "##0", "33"},  // halves round away from zero
        {-0.4, "##0", "0"},
        {0.5, "##0", "1"},
        {99.99, "##0", "100"},
        {1234567, "#,##0", "1,234,567"},
        {3.14159, "0.00", "3.14"},
        {2.5, "0.##", "2.5"},
        {0.3, "#0.0#", "0.3"},
        {12, "Score: 000!", "Score: 012!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
        EXPECT_EQ(FormatPattern(c.value, c.pattern, "en-US"), c.text);
    }
    EXPECT_EQ(FormatPattern(7, "000"), "007");
    EXPECT_EQ(FormatPattern(std::int64_t{-5}, "000"), "-005");
    // The smallest int64 has no positive counterpart in its type, so plain negation could not
    // yield its digits.
    EXPECT_EQ(FormatPattern(std::numeric_limits<std::int64_t>::min(), "0"), "-9223372036854775808");
    EXPECT_EQ(FormatPattern(0.1f * 3 * 100, "##0"), "30");
    EXPECT_EQ(FormatPattern(1234.5, "#,##0.0", "de-DE"), "1.234,5");
    EXPECT_EQ(ToText(-5), "-5");
}

}  // namespace
}  // namespace engine::data
