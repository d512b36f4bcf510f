/*
 * Walks, maps, trims and compares UTF-8 text one code point at a time with ICU's macros and
 * collators. Case mapping, UTF-16 conversion and unit counting read through ForEachCodePoint, so a
 * broken sequence counts as U+FFFD in each of them; the trims and IsValidUtf8 run their own loops
 * because they must notice the broken bytes. Compare and SortKey both take their collator from
 * CollatorFor, which keeps its cache per thread, and both fall back to plain byte order when it
 * gives none. The overloads without a culture pass on CurrentCulture().
 */
#include "engine/data/Text.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <memory>

namespace engine::data {

namespace {

constexpr UChar32 kReplacement = 0xFFFD;

// Walks the code points of UTF-8 text; a broken sequence comes out as U+FFFD, so every
// helper here agrees with ToUtf16 about what the text holds.
template <class F>
void ForEachCodePoint(std::string_view text, F&& f) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        // Moves i past the bytes it reads, at least one, so the loop ends on broken input too. A
        // broken sequence gives a negative c.
        U8_NEXT(s, i, length, c);
        f(c < 0 ? kReplacement : c);
    }
}

void AppendUtf8(std::string& out, UChar32 c) {
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(buffer, n, U8_MAX_LENGTH, c, error);
    // A surrogate or a value above 0x10FFFF has no UTF-8 form. Resetting n drops whatever the
    // failed append counted, so only the replacement's three bytes go out.
    if (error) {
        n = 0;
        U8_APPEND_UNSAFE(buffer, n, kReplacement);
    }
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// Looks only at the language part: "tr-TR" and "tr_TR" both give "tr". Without a separator
// find_first_of returns npos and substr keeps the whole name. The comparison is case-sensitive.
bool IsTurkic(std::string_view culture) {
    std::string_view language = culture.substr(0, culture.find_first_of("-_"));
    return language == "tr" || language == "az";
}

// Maps one code point to exactly one code point, so mappings that would grow the text cannot
// happen here. The UTF-8 size may still change: "i" is one byte and its Turkic capital U+0130 is
// two, so the reserve is only a first guess.
template <class Map>
std::string MapCase(std::string_view text, Map&& map) {
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](UChar32 c) { AppendUtf8(out, map(c)); });
    return out;
}

UChar32 UpperIn(UChar32 c, bool turkic) { return turkic && c == U'i' ? 0x0130 : u_toupper(c); }
UChar32 LowerIn(UChar32 c, bool turkic) { return turkic && c == U'I' ? 0x0131 : u_tolower(c); }

icu::Collator* CollatorFor(std::string_view culture, CompareOptions options) {
    // One collator per culture and strength for each thread: they are costly to make, and a
    // collator must not be used by two threads at once.
    thread_local std::map<std::pair<std::string, CompareOptions>, std::unique_ptr<icu::Collator>> collators;
    // Sorting asks for the same one thousands of times in a row.
    thread_local std::pair<std::string, CompareOptions> lastKey;
    // Points into a collator owned by the map above. Entries are never erased, so the pointer
    // stays good for the life of the thread, and it must change together with lastKey.
    thread_local icu::Collator* last = nullptr;
    if (last && lastKey.second == options && lastKey.first == culture) return last;
    auto key = std::make_pair(std::string(culture), options);
    auto found = collators.find(key);
    if (found != collators.end()) {
        lastKey = key;
        return last = found->second.get();
    }

    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = culture.empty() ? icu::Locale::getRoot() : icu::Locale::forLanguageTag(key.first, status);
    // A malformed language tag sorts by the root rules instead of failing. The status has to be
    // cleared first, because ICU calls do nothing when handed a failed one.
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        locale = icu::Locale::getRoot();
    }
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    // A failure is not stored, so the next call for this key tries again; callers must be ready
    // for null.
    if (U_FAILURE(status) || !collator) return nullptr;
    // Secondary strength drops case differences but keeps accents: "a" equals "A" and still
    // differs from "á".
    if (options == CompareOptions::IgnoreCase) collator->setStrength(icu::Collator::SECONDARY);
    lastKey = key;
    return last = collators.emplace(std::move(key), std::move(collator)).first->second.get();
}

}  // namespace

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    ForEachCodePoint(utf8, [&](UChar32 c) {
        if (U_IS_BMP(c)) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // A code point above U+FFFF takes two units, lead first: U+1F600 becomes D83D DE00.
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    });
    return out;
}

std::string ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    const char16_t* s = utf16.data();
    int32_t length = static_cast<int32_t>(utf16.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U16_NEXT(s, i, length, c);
        // U16_NEXT joins a proper pair into one code point, so a surrogate that still shows up
        // here stood alone.
        AppendUtf8(out, U_IS_SURROGATE(c) ? kReplacement : c);
    }
    return out;
}

// Tests the raw result of U8_NEXT, because after replacement a broken sequence could not be told
// from a U+FFFD really present in the text, which is valid. Empty text is valid.
bool IsValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

int Utf16Length(std::string_view text) {
    int units = 0;
    ForEachCodePoint(text, [&](UChar32 c) { units += U16_LENGTH(c); });
    return units;
}

std::u16string Reverse(std::u16string_view text) { return std::u16string(text.rbegin(), text.rend()); }

std::string Reverse(std::string_view text) {
    std::u16string units = ToUtf16(text);
    std::reverse(units.begin(), units.end());
    // Put each pair that the reversal turned round back in its order.
    for (std::size_t i = 0; i + 1 < units.size(); ++i) {
        // "a" followed by U+1F600 is 0061 D83D DE00, reversed DE00 D83D 0061; the swap gives D83D
        // DE00 0061. ToUtf16 leaves no lone surrogates, so a trail before a lead here is always a
        // reversed pair.
        if (U16_IS_TRAIL(units[i]) && U16_IS_LEAD(units[i + 1])) {
            std::swap(units[i], units[i + 1]);
            ++i;
        }
    }
    return ToUtf8(units);
}

std::string ToUpperInvariant(std::string_view text) { return MapCase(text, [](UChar32 c) { return UpperIn(c, false); }); }
std::string ToLowerInvariant(std::string_view text) { return MapCase(text, [](UChar32 c) { return LowerIn(c, false); }); }
std::string ToUpper(std::string_view text) { return ToUpper(text, CurrentCulture()); }
std::string ToLower(std::string_view text) { return ToLower(text, CurrentCulture()); }

std::string ToUpper(std::string_view text, std::string_view culture) {
    bool turkic = IsTurkic(culture);
    return MapCase(text, [turkic](UChar32 c) { return UpperIn(c, turkic); });
}

std::string ToLower(std::string_view text, std::string_view culture) {
    bool turkic = IsTurkic(culture);
    return MapCase(text, [turkic](UChar32 c) { return LowerIn(c, turkic); });
}

bool IsWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

// Returns a view into the caller's text, valid only as long as that text. A broken sequence counts
// as content and stops the trimming.
std::string_view TrimStart(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) return text.substr(static_cast<std::size_t>(start));
    }
    return text.substr(text.size());
}

std::string_view TrimEnd(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t i = static_cast<int32_t>(text.size());
    while (i > 0) {
        int32_t end = i;
        UChar32 c;
        // Steps i back over one whole code point, which is why end was saved first: it is the cut
        // position if this code point has to stay.
        U8_PREV(s, 0, i, c);
        if (c < 0 || !u_isUWhiteSpace(c)) return text.substr(0, static_cast<std::size_t>(end));
    }
    return text.substr(0, 0);
}

std::string_view Trim(std::string_view text) { return TrimEnd(TrimStart(text)); }

int Compare(std::string_view a, std::string_view b, CompareOptions options) {
    return Compare(a, b, CurrentCulture(), options);
}

int Compare(std::string_view a, std::string_view b, std::string_view culture, CompareOptions options) {
    if (icu::Collator* collator = CollatorFor(culture, options)) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        // Folded to -1, 0 or 1, as in the byte-order fallback below.
        if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
    }
    // Without collation data the byte order is still a total order.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string SortKey(std::string_view text, CompareOptions options) { return SortKey(text, CurrentCulture(), options); }

std::string SortKey(std::string_view text, std::string_view culture, CompareOptions options) {
    if (icu::Collator* collator = CollatorFor(culture, options)) {
        const icu::UnicodeString unicode =
            icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
        // Most short texts fit this first buffer and need a single call. getSortKey returns the
        // length the full key needs even when the buffer is too small, so a longer key is made
        // again at its exact size.
        std::string key(64, '\0');
        int32_t length = collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (length > static_cast<int32_t>(key.size())) {
            key.resize(static_cast<std::size_t>(length));
            length = collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()), length);
        }
        // Zero means ICU made no key. Otherwise the unused zero bytes are cut off, as they would
        // take part in the comparison of keys. Only keys made with the same culture and options
        // can be compared.
        if (length > 0) {
            key.resize(static_cast<std::size_t>(length));
            return key;
        }
    }
    // Without collation data Compare falls back to the byte order, and so does the key.
    return std::string(text);
}

// Independent of the current culture, so "ID" equals "id" under Turkish settings too. "ß" does not
// equal "SS", since the mapping never expands a character.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return ToUpperInvariant(a) == ToUpperInvariant(b);
}

}  // namespace engine::data
