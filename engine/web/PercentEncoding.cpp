/*
 * Escapes text by looking up each byte in a 256-entry table built at compile time. Each named
 * encoding is one shared constant that pairs a table with a space style and a digit case; AppendTo
 * does the work and Encode calls it on an empty string.
 */
#include "engine/web/PercentEncoding.h"

namespace engine::web {

namespace {

constexpr bool IsAsciiLetterOrDigit(int byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

constexpr std::array<bool, 256> AddressTable() {
    std::array<bool, 256> table{};
    // "%" stays out of this table, so escapes already in an address pass unchanged: "a%20b" comes
    // out as "a%20b".
    for (int byte = 0; byte < 256; ++byte) table[byte] = byte <= 0x20 || byte >= 0x7F;
    return table;
}

constexpr std::array<bool, 256> FormTable() {
    constexpr std::string_view kept = "-._~";
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = !IsAsciiLetterOrDigit(byte) && kept.find(static_cast<char>(byte)) == std::string_view::npos;
    return table;
}

constexpr std::array<bool, 256> QueryValueTable() {
    constexpr std::string_view reserved = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte) table[byte] = byte < 0x20 || byte > 0x7E;
    for (const char c : reserved) table[static_cast<unsigned char>(c)] = true;
    return table;
}

}  // namespace

void PercentEncoding::AppendTo(std::string& out, std::string_view text) const {
    out.reserve(out.size() + text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would otherwise become negative indexes.
        const auto byte = static_cast<unsigned char>(c);
        // The constructor marks the space as escaped, so it reaches the next test even though
        // QueryValueTable leaves it out.
        if (!escaped_[byte]) {
            out += c;
        } else if (byte == ' ' && spaceAsPlus_) {
            out += '+';
        } else {
            // Byte 0xE9 splits into 0xE and 9, giving "%E9" or "%e9" by the digits chosen.
            const char escape[3] = {'%', hex_[byte >> 4], hex_[byte & 0x0F]};
            out.append(escape, sizeof escape);
        }
    }
}

std::string PercentEncoding::Encode(std::string_view text) const {
    std::string out;
    AppendTo(out, text);
    return out;
}

const PercentEncoding& PercentEncoding::Address() {
    static constexpr PercentEncoding encoding(AddressTable(), Space::Percent, Digits::Upper);
    return encoding;
}

const PercentEncoding& PercentEncoding::FormField() {
    static constexpr PercentEncoding encoding(FormTable(), Space::Plus, Digits::Upper);
    return encoding;
}

const PercentEncoding& PercentEncoding::QueryValue() {
    static constexpr PercentEncoding encoding(QueryValueTable(), Space::Plus, Digits::Lower);
    return encoding;
}

}  // namespace engine::web
