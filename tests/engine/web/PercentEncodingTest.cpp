/*
 * Pins down what three percent encodings make of the same text: the one for whole addresses, the
 * one for form fields and the one for query values. A table gives the expected output of each side
 * by side, then a sweep over all 256 byte values finds the set each leaves untouched. Form::Escape
 * must agree with the form field encoding on the whole table.
 */
#include "engine/web/PercentEncoding.h"

#include "engine/web/Form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::web {
namespace {

// What each caller of the one encoder sends, byte for byte: the transport's address, a form's
// fields, and the values the learning service unescapes once more (accounts and progress).
TEST(PercentEncoding, EachCallerKeepsItsBytes) {
    struct Case {
        std::string in, address, form, queryValue;
    };
    std::string allBytes;
    for (int byte = 0; byte < 256; ++byte) allBytes += static_cast<char>(byte);
    // A percent sign passes through an address unchanged, so x%2By survives, while the other two
    // encode it again to x%252By. A space becomes %20 in an address and + elsewhere, and query
    // values write their hex digits in lower case, as in %c3%a9.
    const std::vector<Case> cases = {
        {"", "", "", ""},
        {"plain-Text_09.~", "plain-Text_09.~", "plain-Text_09.~", "plain-Text_09.~"},
        {"a b", "a%20b", "a+b", "a+b"},
        {"()*", "()*", "%28%29%2A", "()*"},
        {"parent@example.com", "parent@example.com", "parent%40example.com", "parent%40example.com"},
        {"x%2By", "x%2By", "x%252By", "x%252By"},
        {"@&;:<>=?\"'/\\!#%+$,{}|^[]`", "@&;:<>=?\"'/\\!#%+$,{}|^[]`",
         "%40%26%3B%3A%3C%3E%3D%3F%22%27%2F%5C%21%23%25%2B%24%2C%7B%7D%7C%5E%5B%5D%60",
         "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
        {"\t\n\x1f\x7f", "%09%0A%1F%7F", "%09%0A%1F%7F", "%09%0a%1f%7f"},
        {"\xc3\xa9", "%C3%A9", "%C3%A9", "%c3%a9"},
        {std::string("a\0b", 3), "a%00b", "a%00b", "a%00b"},
        {"//get.php?leaderboard=a&username=b", "//get.php?leaderboard=a&username=b",
         "%2F%2Fget.php%3Fleaderboard%3Da%26username%3Db", "%2f%2fget.php%3fleaderboard%3da%26username%3db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(PercentEncoding::Address().Encode(c.in), c.address);
        EXPECT_EQ(PercentEncoding::FormField().Encode(c.in), c.form);
        EXPECT_EQ(Form::Escape(c.in), c.form);
        EXPECT_EQ(PercentEncoding::QueryValue().Encode(c.in), c.queryValue);
    }

    // Over every byte, each encoding keeps exactly its own set.
    std::string keptByAddress, keptByForm, keptByQuery;
    // The bytes come in ascending order, so each kept set is collected already sorted and can be
    // compared with a plain string.
    for (const char c : allBytes) {
        const std::string one(1, c);
        if (PercentEncoding::Address().Encode(one) == one) keptByAddress += c;
        if (PercentEncoding::FormField().Encode(one) == one) keptByForm += c;
        if (PercentEncoding::QueryValue().Encode(one) == one) keptByQuery += c;
    }
    std::string printable;
    for (char c = 0x21; c < 0x7F; ++c) printable += c;
    EXPECT_EQ(keptByAddress, printable);
    EXPECT_EQ(keptByForm, "-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~");
    EXPECT_EQ(keptByQuery, "()*-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~");
}

TEST(PercentEncoding, AppendsAfterWhatIsThere) {
    std::string out = "name=";
    // Only the new text is encoded: the = already in out stays as it is.
    PercentEncoding::FormField().AppendTo(out, "ann lee");
    EXPECT_EQ(out, "name=ann+lee");
}

}  // namespace
}  // namespace engine::web
