/*
 * Converts account records to and from separator-delimited text and digests passwords. The two
 * directions are not mirror images: AccInfoToString writes two parts per field, while
 * ToAccountInfo needs five, so it cannot read back what the former wrote. Hash and UppercaseFirst
 * both rely on FirstCharacterLength to treat a multi-byte UTF-8 character as one unit. Nothing is
 * remembered between calls.
 */
#include "accounts/Kelm_Methods.h"

#include "accounts/AccountText.h"
#include "accounts/Kelm_CoroutineCaller.h"
#include "accounts/Kelm_MySQLFieldHelper.h"
#include "engine/core/Object.h"
#include "engine/data/Digest.h"
#include "engine/data/Text.h"

namespace {

// Bytes of the first UTF-8 character of a non-empty text; a broken sequence counts as far as
// it goes, so every byte belongs to exactly one character.
size_t FirstCharacterLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    size_t length = 1;
    if ((lead & 0xE0) == 0xC0) length = 2;
    else if ((lead & 0xF0) == 0xE0) length = 3;
    else if ((lead & 0xF8) == 0xF0) length = 4;
    // Counts continuation bytes only while they are really there: a cut-off E2 82 announces three
    // bytes but gives 2, and a stray 80 gives 1. The result is at least 1, which is what lets the
    // loop in ToAsciiBytes end.
    size_t taken = 1;
    while (taken < length && taken < text.size() && (static_cast<unsigned char>(text[taken]) & 0xC0) == 0x80) ++taken;
    return taken;
}

// One byte per character: a character outside 7-bit ASCII becomes "?", the way the digests
// the service already stores were made.
std::string ToAsciiBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    while (!text.empty()) {
        const size_t length = FirstCharacterLength(text);
        // A stray byte also has length 1, so the range test is needed as well; C3 A9 becomes one
        // "?", not two.
        bytes += length == 1 && static_cast<unsigned char>(text.front()) < 0x80 ? text.front() : '?';
        text.remove_prefix(length);
    }
    return bytes;
}

}  // namespace

std::string Kelm_Methods::Hash(std::string_view password) {
    return engine::data::Sha512Hex(ToAsciiBytes(password), engine::data::HexCase::Upper);
}

std::string Kelm_Methods::UppercaseFirst(std::optional<std::string_view> s) {
    if (!s || s->empty()) return {};
    const size_t first = FirstCharacterLength(*s);
    return engine::data::ToUpper(s->substr(0, first)) + std::string(s->substr(first));
}

std::optional<std::string> Kelm_Methods::AccInfoToString(const Kelm_AccountInfo& accInfo, bool checkForOmmit) {
    std::string text;
    for (const auto& field : accInfo.fields) {
        if (checkForOmmit && field.isRequired && field.stringValue.empty()) return std::nullopt;
        text += field.name;
        text += fieldNameValueSeparator;
        text += field.stringValue;
        text += fieldsSeparator;
    }
    // Cuts the separator after the last field. An empty record has none, and the subtraction would
    // wrap around.
    if (!accInfo.fields.empty()) text.resize(text.size() - fieldsSeparator.size());
    return text;
}

engine::Result<Kelm_AccountInfo> Kelm_Methods::ToAccountInfo(std::string_view _string) {
    Kelm_AccountInfo info;
    for (const auto& piece : accounts_text::Split(_string, fieldsSeparator, true)) {
        const auto parts = accounts_text::Split(piece, fieldNameValueSeparator, false);
        // One short piece discards the fields already read; parts beyond the fifth are ignored.
        if (parts.size() < 5) {
            return engine::Fail("a field of the account record has " + std::to_string(parts.size()) +
                                " parts instead of five");
        }
        info.fields.emplace_back(parts[0], parts[1], Kelm_MySQLFieldHelper::GetEnumType(parts[2]),
                                 accounts_text::Lower(parts[3]) == "true", accounts_text::Lower(parts[4]) == "true",
                                 std::string());
    }
    return info;
}

void Kelm_Methods::Destroy(Kelm_CoroutineCaller& caller) { engine::Destroy(caller.sceneObject()); }
