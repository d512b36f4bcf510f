#pragma once
// Text helpers. Texts are UTF-8; where a rule counts or reverses characters it means 16-bit
// units (a character outside the Basic Multilingual Plane counts as two).

#include <string>
#include <string_view>

#include "engine/data/Culture.h"

namespace engine::data {

// --- UTF-8 and UTF-16 ---
// Invalid UTF-8 sequences become U+FFFD; lone surrogates in UTF-16 become U+FFFD.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
bool IsValidUtf8(std::string_view text);

// Number of 16-bit units of the text.
int Utf16Length(std::string_view text);

// The 16-bit units of the text in reverse order. A surrogate pair (an emoji, a rare CJK
// character) stays in its order, because a pair split the other way round is no character
// and cannot be carried in UTF-8 at all.
std::string Reverse(std::string_view text);
// Pure unit reversal, for callers that work on UTF-16 units themselves.
std::u16string Reverse(std::u16string_view text);

// --- case ---
// Character-by-character case mapping: the text keeps its length in 16-bit units ("ß" stays
// "ß"). The culture forms follow the culture's special letters (Turkish dotted and dotless i).
std::string ToUpperInvariant(std::string_view text);
std::string ToLowerInvariant(std::string_view text);
std::string ToUpper(std::string_view text);  // current culture
std::string ToLower(std::string_view text);  // current culture
std::string ToUpper(std::string_view text, std::string_view culture);
std::string ToLower(std::string_view text, std::string_view culture);

// --- white space ---
// White space as Unicode defines it (blanks, tabs, line breaks, no-break space, ...).
bool IsWhiteSpace(char32_t c);
std::string_view Trim(std::string_view text);
std::string_view TrimStart(std::string_view text);
std::string_view TrimEnd(std::string_view text);

// --- comparison ---
enum class CompareOptions { None, IgnoreCase };

// Culture-aware order: < 0, 0 or > 0. Uses the current culture unless one is given.
int Compare(std::string_view a, std::string_view b, CompareOptions options = CompareOptions::None);
int Compare(std::string_view a, std::string_view b, std::string_view culture,
            CompareOptions options = CompareOptions::None);

// Bytes whose order (as std::string compares them) is the order Compare gives: sorting many
// texts by keys made once each is quicker than comparing the texts pair by pair.
std::string SortKey(std::string_view text, CompareOptions options = CompareOptions::None);
std::string SortKey(std::string_view text, std::string_view culture, CompareOptions options = CompareOptions::None);

// Equal when upper-cased with the invariant culture (for names and keys).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace engine::data
