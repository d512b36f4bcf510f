/*
 * Holds the table of account fields and the checks on values meant for them. Names are resolved to
 * an index into the table, and callers pass that index on to storage, so the row order is shared
 * with them. NormaliseFieldValue picks its check by the row's kind: numbers are parsed,
 * range-checked and rewritten in plain form, while ordinary texts are measured in characters.
 * Refusals come back as MySQL-style error texts.
 */
#include "service/AccountFields.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace learning {
namespace {

// The type texts are also sent to the client, in the registration form and in the account
// download, so changing one changes those replies.
constexpr std::string_view kVarchar = "varchar(255)";
constexpr std::string_view kInt = "int(11)";
constexpr std::string_view kTinyInt = "tinyint(1)";
constexpr std::string_view kLongText = "longtext";
constexpr std::string_view kNoAvatar = "0,0,0,0,0";

using F = FieldKind;
// The columns are name, SQL type, default, unique, required and kind. A row's position is its
// index, by which GetAccountInfo reads the stored values, so inserting or moving a row shifts the
// others. The size must match the rows: a larger one would add fields with empty names.
constexpr std::array<AccountField, 26> kFields{{
    {"id", kInt, "", false, false, F::Id},
    {"username", kVarchar, "", true, true, F::Text},
    {"password", kVarchar, "", false, true, F::Password},
    {"email", kVarchar, "", true, true, F::Text},
    {"country", kVarchar, "", false, false, F::Text},
    {"students", kInt, "0", false, false, F::Integer},
    {"marketing", kTinyInt, "0", false, false, F::Flag},
    {"referer", kInt, "0", false, false, F::Integer},
    {"device", kVarchar, " ", false, false, F::Text},
    {"student1", kVarchar, " ", false, false, F::Text},
    {"student2", kVarchar, " ", false, false, F::Text},
    {"student3", kVarchar, " ", false, false, F::Text},
    {"student4", kVarchar, " ", false, false, F::Text},
    {"student5", kVarchar, " ", false, false, F::Text},
    {"avatar1", kVarchar, kNoAvatar, false, false, F::Text},
    {"avatar2", kVarchar, kNoAvatar, false, false, F::Text},
    {"avatar3", kVarchar, kNoAvatar, false, false, F::Text},
    {"avatar4", kVarchar, kNoAvatar, false, false, F::Text},
    {"avatar5", kVarchar, kNoAvatar, false, false, F::Text},
    {"studentActive1", kTinyInt, "0", false, false, F::Flag},
    {"studentActive2", kTinyInt, "0", false, false, F::Flag},
    {"studentActive3", kTinyInt, "0", false, false, F::Flag},
    {"studentActive4", kTinyInt, "0", false, false, F::Flag},
    {"studentActive5", kTinyInt, "0", false, false, F::Flag},
    {"custominfo", kLongText, "", false, false, F::LongText},
    {"isactive", kTinyInt, "0", false, false, F::Active},
}};

const auto& Table() { return kFields; }

// The casts are needed because std::tolower is undefined for negative values, which a plain char
// may hold for bytes above 127.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. The letter
// "é" is the bytes C3 A9: C3 counts and A9 does not, so the result is 1.
std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Integer text as the client's own check reads it: blanks, an optional sign, digits, blanks.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // One sign at most: "--5" and "+-5" are no integers.
    if (text.empty() || text.size() > 18 || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::int64_t value = 0;
    // At most 18 digits get here, which fit in 64 bits, so neither the parse nor the negation can
    // overflow. The parse must also reach the end of the text: "12a" leaves "a" over and is
    // refused.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

std::string Column(const AccountField& field) { return "'" + std::string(field.name) + "'"; }

}  // namespace

std::span<const AccountField> AccountFields() { return Table(); }

std::optional<std::size_t> FindAccountField(std::string_view name) {
    const auto& table = Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (EqualsIgnoringCase(table[i].name, name)) return i;
    }
    return std::nullopt;
}

std::size_t AccountFieldIndex(std::string_view name) {
    auto index = FindAccountField(name);
    if (!index) std::abort();  // a misspelt built-in name is a programming error
    return *index;
}

std::optional<std::string> NormaliseFieldValue(const AccountField& field, std::string& value) {
    switch (field.kind) {
        case FieldKind::Integer:
        case FieldKind::Flag: {
            // ParseInteger would refuse an empty text, so the default is put in first; it is "0"
            // for every Integer and Flag row.
            if (value.empty()) {
                value = std::string(field.defaultValue);
                return std::nullopt;
            }
            auto number = ParseInteger(value);
            if (!number) {
                return "MySQL error 1366: Incorrect integer value: '" + value + "' for column " + Column(field) +
                       " at row 1";
            }
            const bool flag = field.kind == FieldKind::Flag;
            // A flag has the range of a signed TINYINT, the other integers that of INT: "200" is
            // out of range for marketing but accepted for students.
            const std::int64_t low = flag ? -128 : std::numeric_limits<std::int32_t>::min();
            const std::int64_t high = flag ? 127 : std::numeric_limits<std::int32_t>::max();
            if (*number < low || *number > high)
                return "MySQL error 1264: Out of range value for column " + Column(field) + " at row 1";
            // Stores the plain form of the number, so " +007 " becomes "7".
            value = std::to_string(*number);
            return std::nullopt;
        }
        case FieldKind::Text:
        case FieldKind::Password:
            if (CodePoints(value) > 255)
                return "MySQL error 1406: Data too long for column " + Column(field) + " at row 1";
            return std::nullopt;
        // Collect skips Id and Active before it calls this function, and long text has no length
        // limit here.
        case FieldKind::LongText:
        case FieldKind::Id:
        case FieldKind::Active:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace learning
