/*
 * Turns text into integers, floats and doubles and back, with ICU supplying a culture's separators
 * and signs and std::from_chars and std::to_chars doing the binary conversion. Decimal parsing
 * first rewrites the culture's text as plain ASCII and only then converts it; integer parsing
 * takes a separate path that never looks at a culture. Output is cut into significant digits and a
 * decimal exponent, so pattern rounding, padding and grouping work on characters and not on binary
 * fractions. The state kept here is a symbol cache per thread, so its lookups need no lock.
 */
#include "engine/data/Numbers.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace engine::data {

namespace {

// The symbols are UTF-8 strings rather than chars because one symbol can take several bytes. These
// defaults remain wherever ICU rejects the culture or returns an empty symbol, so no string member
// ends up empty.
struct Symbols {
    std::string decimal = ".";
    std::string group = ",";
    std::string minus = "-";
    std::string plus = "+";
    std::string infinity = "\u221E";
    std::string nan = "NaN";
    bool spaceGroups = false;  // a blank-like group separator: any blank of that kind is accepted
};

// The reference points into a map node. Entries are never erased and map nodes do not move, so it
// stays valid until the calling thread ends, even when other cultures are added later.
const Symbols& SymbolsFor(std::string_view culture) {
    // Made once per culture and thread; the number symbols of a culture never change.
    thread_local std::map<std::string, Symbols, std::less<>> cache;
    // std::less<> lets the map compare its keys with a string_view, so a hit builds no temporary
    // string.
    auto found = cache.find(culture);
    if (found != cache.end()) return found->second;

    Symbols symbols;
    UErrorCode status = U_ZERO_ERROR;
    // An empty culture means ICU's root locale. A tag that ICU reports as an error skips the
    // symbol lookup and keeps the defaults.
    icu::Locale locale = culture.empty() ? icu::Locale::getRoot() : icu::Locale::forLanguageTag(std::string(culture), status);
    if (U_SUCCESS(status)) {
        icu::DecimalFormatSymbols icuSymbols(locale, status);
        if (U_SUCCESS(status)) {
            auto get = [&](icu::DecimalFormatSymbols::ENumberFormatSymbol which, std::string& into) {
                std::string text;
                icuSymbols.getSymbol(which).toUTF8String(text);
                if (!text.empty()) into = text;
            };
            get(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol, symbols.decimal);
            get(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol, symbols.group);
            get(icu::DecimalFormatSymbols::kMinusSignSymbol, symbols.minus);
            get(icu::DecimalFormatSymbols::kPlusSignSymbol, symbols.plus);
            get(icu::DecimalFormatSymbols::kInfinitySymbol, symbols.infinity);
            get(icu::DecimalFormatSymbols::kNaNSymbol, symbols.nan);
        }
    }
    symbols.spaceGroups = symbols.group == " " || symbols.group == "\u00A0" || symbols.group == "\u202F";
    // The defaults of a rejected tag are cached too, so the failed ICU lookup happens once per
    // thread and tag.
    return cache.emplace(std::string(culture), std::move(symbols)).first->second;
}

// The blanks number texts may carry around them.
bool IsNumberBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Trailing NUL characters are dropped along with trailing blanks, in any mix. A leading NUL stays
// and makes the parse fail. The result still views the caller's characters.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsNumberBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (IsNumberBlank(text.back()) || text.back() == '\0')) text.remove_suffix(1);
    return text;
}

// Consumes the prefix only on a match, so alternatives can be chained with || on untouched text.
// An empty prefix must count as no match: NormalizeDecimal loops again after each successful take,
// and a success that consumed nothing would never end.
bool Take(std::string_view& text, std::string_view prefix) {
    if (prefix.empty() || !text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Only A-Z are folded; every other byte, UTF-8 sequences included, has to match exactly.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The minus signs a culture's texts may start with: its own, the ASCII hyphen-minus and the
// typographic minus.
bool TakeMinus(std::string_view& text, const Symbols& symbols) {
    return Take(text, symbols.minus) || Take(text, "-") || Take(text, "\u2212");
}
bool TakePlus(std::string_view& text, const Symbols& symbols) { return Take(text, symbols.plus) || Take(text, "+"); }

// In a culture that groups with one kind of space, a text may use another kind, such as a plain
// space where ICU names U+00A0.
bool TakeGroup(std::string_view& text, const Symbols& symbols) {
    if (Take(text, symbols.group)) return true;
    return symbols.spaceGroups && (Take(text, " ") || Take(text, "\u00A0") || Take(text, "\u202F"));
}

// Collects the digits in the unsigned type of the same width, because the magnitude of the
// smallest T is one more than T's maximum. Anything but digits after the optional sign, thousands
// separators included, refuses the whole text.
template <class T>
std::optional<T> ParseIntegerText(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    using Unsigned = std::make_unsigned_t<T>;
    // The largest magnitude allowed for this sign: for int32, 2147483647 without a minus and
    // 2147483648 with one.
    const Unsigned limit = negative ? Unsigned(Unsigned(std::numeric_limits<T>::max()) + 1u) : Unsigned(std::numeric_limits<T>::max());
    Unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        Unsigned digit = static_cast<Unsigned>(c - '0');
        // Tests before multiplying, so value * 10 + digit cannot pass the limit. For int32 and
        // 214748364 so far, a next digit 7 gives (2147483647 - 7) / 10 = 214748364 and passes,
        // while 8 gives 214748363 and is refused.
        if (value > (limit - digit) / 10) return std::nullopt;
        value = static_cast<Unsigned>(value * 10 + digit);
    }
    if (!negative) return static_cast<T>(value);
    // The magnitude of the minimum does not fit in T, so it cannot be cast and then negated like
    // the others; it is returned directly.
    return value == limit ? std::numeric_limits<T>::min() : static_cast<T>(-static_cast<T>(value));
}

// Rewrites a culture's number text as plain "-123.45e6" for from_chars, and estimates the
// decimal exponent of its leading digit so an out-of-range result can be told apart as
// overflow (refused) or underflow (zero).
struct Normalized {
    // Left empty when infinity or nan is set; callers must test those flags before converting the
    // text.
    std::string text;
    bool negative = false;
    bool infinity = false;
    bool nan = false;
    // Power of ten of the first significant digit: 2 for "123.45", -3 for "0.005", and 0 for a
    // zero.
    long long magnitude = 0;
};

// Returns nothing unless the whole trimmed text is a number. The sign is taken first, so the
// infinity and NaN names are matched without it; NaN then ignores the sign.
std::optional<Normalized> NormalizeDecimal(std::string_view text, const Symbols& symbols) {
    text = TrimBlanks(text);
    Normalized out;
    if (TakeMinus(text, symbols)) out.negative = true;
    else TakePlus(text, symbols);

    if (text == symbols.infinity || text == "\u221E" || EqualsAsciiNoCase(text, "Infinity")) {
        out.infinity = true;
        return out;
    }
    if (text == symbols.nan || EqualsAsciiNoCase(text, "NaN")) {
        out.nan = true;
        return out;
    }

    if (out.negative) out.text.push_back('-');
    long long integerDigits = 0;     // significant digits before the separator
    long long leadingFraction = 0;   // zeros after the separator before the first significant digit
    bool significant = false, anyDigit = false, inFraction = false;
    // Copies digits, turns the culture's decimal separator into '.' and drops group separators.
    // With ',' as decimal and '.' as group, "1.234,5" becomes "1234.5". Group sizes are not
    // checked, so with ',' as group "1,2,3" reads as 123.
    while (!text.empty()) {
        char c = text.front();
        if (c >= '0' && c <= '9') {
            text.remove_prefix(1);
            out.text.push_back(c);
            anyDigit = true;
            if (c != '0') significant = true;
            if (!inFraction && significant) ++integerDigits;
            if (inFraction && !significant) ++leadingFraction;
            continue;
        }
        // After the first decimal separator this branch is closed, so a second one ends the loop
        // and is refused as leftover text.
        if (!inFraction && Take(text, symbols.decimal)) {
            inFraction = true;
            out.text.push_back('.');
            continue;
        }
        // Thousands separators only between digits of the whole part.
        if (!inFraction && anyDigit && TakeGroup(text, symbols)) continue;
        break;
    }
    // Refuses an empty text, a lone sign or a lone separator; ".5" and "5." both pass.
    if (!anyDigit) return std::nullopt;

    long long exponent = 0;
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        std::string_view rest = text.substr(1);
        bool negativeExponent = false;
        if (TakeMinus(rest, symbols)) negativeExponent = true;
        else TakePlus(rest, symbols);
        // An 'e' must be followed by at least one digit, so "1e" and "1e+" are refused.
        if (rest.empty() || rest.front() < '0' || rest.front() > '9') return std::nullopt;
        while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
            // Once the exponent reaches a billion, further digits are consumed but not added. That
            // keeps it from overflowing while it is still far outside the range of float and
            // double.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (rest.front() - '0');
            rest.remove_prefix(1);
        }
        if (negativeExponent) exponent = -exponent;
        out.text += 'e';
        out.text += std::to_string(exponent);
        text = rest;
    }
    if (!text.empty()) return std::nullopt;
    // "123.45e6" has three whole digits, giving 2 + 6 = 8. "0.005" has two zeros after the
    // separator, giving -(2 + 1) = -3.
    out.magnitude = (integerDigits > 0 ? integerDigits - 1 : -(leadingFraction + 1)) + exponent;
    if (!significant) out.magnitude = 0;
    return out;
}

// Converts the normalized text straight to T, so a float is rounded once and not by way of double.
template <class T>
std::optional<T> ParseDecimal(std::string_view text, std::string_view culture) {
    auto normalized = NormalizeDecimal(text, SymbolsFor(culture));
    if (!normalized) return std::nullopt;
    if (normalized->nan) return std::numeric_limits<T>::quiet_NaN();
    if (normalized->infinity)
        return normalized->negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    T value{};
    const std::string& s = normalized->text;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small with the same error code; the magnitude
        // separates them. "1e400" as a double has 400 and is refused, while "1e-400" has -400 and
        // becomes zero.
        if (normalized->magnitude > 0) return std::nullopt;  // too large for the type
        // The sign survives underflow, so a tiny negative text gives negative zero.
        return normalized->negative ? -T(0) : T(0);
    }
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    if (std::isinf(value)) return std::nullopt;
    return value;
}

// Digits of a number in general format: `precision` significant digits at most, trailing
// zeros dropped, fixed notation for exponents -4..precision-1, else d.dddE+XX.
std::string GeneralFormat(double value, int precision, std::string_view culture) {
    // These names and the minus sign are the same for every culture; only the decimal separator
    // varies.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // Catches negative zero as well, which therefore prints without a sign.
    if (value == 0) return "0";

    char buffer[64];
    // Scientific form puts one digit before the point, so precision - 1 decimals make `precision`
    // significant digits. Rounding happens here, before the notation is chosen: 9.9999996 at
    // precision 7 becomes 1.000000e+01 and prints as "10".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    // from_chars accepts a leading '-' but not a '+', so a plus sign is stepped over.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const std::string& decimal = SymbolsFor(culture).decimal;
    std::string out = negative ? "-" : "";
    if (exponent > -5 && exponent < precision) {
        if (exponent < 0) {
            // 0.00012 has digits "12" and exponent -4, which puts three zeros after the separator.
            out += "0" + decimal + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else {
            std::size_t whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                // Puts back whole-part zeros that were trimmed from the digits: 1200 is held as
                // "12" with exponent 3, so whole is 4 and two zeros are added.
                out += digits + std::string(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole) + decimal + digits.substr(whole);
            }
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += decimal + digits.substr(1);
        std::string power = std::to_string(exponent < 0 ? -exponent : exponent);
        // The exponent shows at least two digits: "1E-05", but "1E+100".
        if (power.size() < 2) power.insert(0, 1, '0');
        out += std::string(exponent < 0 ? "E-" : "E+") + power;
    }
    return out;
}

// A number as significant digits (no leading zeros) and the decimal exponent of the first.
struct Digits {
    // Can be set for negative zero too; ApplyPattern decides whether a minus is shown.
    bool negative = false;
    std::string digits;  // empty for zero
    int exponent = 0;
};

// The value must be finite, since the code relies on finding an 'e' in the converted text; the
// callers handle infinity and NaN first. Trailing zeros are trimmed, so 1200 gives "12" with
// exponent 3.
Digits DigitsOf(double value, int precision) {
    Digits d;
    d.negative = std::signbit(value);
    if (value == 0) return d;
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, precision - 1);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    std::size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.') d.digits.push_back(c);
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), d.exponent);
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

Digits DigitsOf(std::int64_t value) {
    Digits d;
    d.negative = value < 0;
    // Negates in unsigned arithmetic, where the smallest int64 has a magnitude; negating it as a
    // signed value would overflow.
    std::uint64_t magnitude = d.negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (magnitude == 0) return d;
    d.digits = std::to_string(magnitude);
    d.exponent = static_cast<int>(d.digits.size()) - 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Takes the number by value because rounding edits its digits. The pattern is split at its first
// and last placeholder into prefix, body and suffix; the number is rounded to the decimals the
// body can show, then padded, trimmed and grouped.
std::string ApplyPattern(Digits number, std::string_view pattern, std::string_view culture) {
    std::size_t first = pattern.find_first_of("0#");
    // Without a placeholder the pattern is returned as it is and the number does not appear.
    if (first == std::string_view::npos) return std::string(pattern);
    std::size_t last = pattern.find_last_of("0#");
    std::string_view prefix = pattern.substr(0, first);
    std::string_view body = pattern.substr(first, last - first + 1);
    std::string_view suffix = pattern.substr(last + 1);

    std::size_t point = body.find('.');
    std::string_view whole = body.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    bool grouping = whole.find(',') != std::string_view::npos;
    int minWhole = 0;
    // From the first '0' on, each whole-part placeholder is a required digit, even a '#': "#,##0"
    // requires one and "0,000" requires four.
    if (std::size_t zero = whole.find('0'); zero != std::string_view::npos)
        for (char c : whole.substr(zero))
            if (c == '0' || c == '#') ++minWhole;
    int maxFraction = 0, minFraction = 0;
    for (char c : fraction) {
        if (c == '0' || c == '#') ++maxFraction;
        // The last '0' among the decimals sets how many must show: "0.0##" shows at least one and
        // at most three.
        if (c == '0') minFraction = maxFraction;
    }

    // Round half away from zero at the last decimal the pattern shows.
    int keep = number.exponent + 1 + maxFraction;
    // `keep` is the number of leading digits that survive. 33.5 with "##0" has digits "335" and
    // exponent 1, so keep is 2 and the dropped '5' rounds "33" up to "34".
    if (!number.digits.empty() && keep < static_cast<int>(number.digits.size())) {
        // A negative keep means that even the first digit lies below the rounding position, as
        // with 0.04 and no decimals, so the number becomes zero.
        bool up = keep >= 0 && number.digits[static_cast<std::size_t>(keep)] >= '5';
        number.digits.resize(static_cast<std::size_t>(std::max(keep, 0)));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && number.digits[static_cast<std::size_t>(i)] == '9') number.digits[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++number.digits[static_cast<std::size_t>(i)];
            } else {
                // The carry ran past the first digit, so a new one goes in front and the exponent
                // grows: 99.5 with "0" goes from "99" through "00" to "100", exponent 2. With keep
                // at 0 this also turns 0.5 into 1.
                number.digits.insert(0, 1, '1');
                ++number.exponent;
            }
        }
        while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
        if (number.digits.empty() && up) {
            // Rounding made the first shown decimal 1 (e.g. 0.5 with no decimals gives 1).
            number.digits = "1";
            number.exponent = -maxFraction;
        }
    }
    // Position 0 is the ones digit, 1 the tens and -1 the first decimal. Positions outside the
    // stored digits read as '0', which restores trimmed zeros and fills the gap before a small
    // fraction.
    auto digitAt = [&](int position) {
        int index = number.exponent - position;
        return index >= 0 && index < static_cast<int>(number.digits.size()) ? number.digits[static_cast<std::size_t>(index)] : '0';
    };

    std::string wholeDigits;
    // Zero and numbers below one yield no whole digits here; a '0' in the pattern adds them next.
    // So 0.5 with "#.##" shows as ".5", using '.' as separator.
    for (int p = number.exponent; p >= 0 && !number.digits.empty(); --p) wholeDigits.push_back(digitAt(p));
    if (static_cast<int>(wholeDigits.size()) < minWhole)
        wholeDigits.insert(0, static_cast<std::size_t>(minWhole) - wholeDigits.size(), '0');
    std::string fractionDigits;
    for (int p = -1; p >= -maxFraction; --p) fractionDigits.push_back(digitAt(p));
    while (static_cast<int>(fractionDigits.size()) > minFraction && fractionDigits.back() == '0') fractionDigits.pop_back();

    const Symbols& symbols = SymbolsFor(culture);
    if (grouping) {
        std::string grouped;
        for (std::size_t i = 0; i < wholeDigits.size(); ++i) {
            // Counts the digits still to come, so groups line up from the right: 1234567 gets
            // separators before the 2 and the 5. Padding zeros count too, so 7 with "0,000" gives
            // "0,007".
            if (i > 0 && (wholeDigits.size() - i) % 3 == 0) grouped += symbols.group;
            grouped.push_back(wholeDigits[i]);
        }
        wholeDigits = std::move(grouped);
    }
    // A number that shows as zero gets no minus sign.
    bool shownNonZero = wholeDigits.find_first_of("123456789") != std::string::npos ||
                        fractionDigits.find_first_of("123456789") != std::string::npos;
    std::string out;
    // The minus goes ahead of the copied prefix: -5 with "$0" gives "-$5". The test uses the
    // digits after rounding, so -0.4 with "0" gives "0".
    if (number.negative && shownNonZero) out += "-";
    out += prefix;
    out += wholeDigits;
    if (!fractionDigits.empty()) out += symbols.decimal + fractionDigits;
    out += suffix;
    return out;
}

}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view text) { return ParseIntegerText<std::int32_t>(text); }
std::optional<std::int64_t> ParseInt64(std::string_view text) { return ParseIntegerText<std::int64_t>(text); }

// The overloads without a culture argument ask for the current culture on every call, so a change
// to it applies from the next call.
std::optional<float> ParseFloat(std::string_view text) { return ParseDecimal<float>(text, CurrentCulture()); }
std::optional<double> ParseDouble(std::string_view text) { return ParseDecimal<double>(text, CurrentCulture()); }
std::optional<float> ParseFloat(std::string_view text, std::string_view culture) { return ParseDecimal<float>(text, culture); }
std::optional<double> ParseDouble(std::string_view text, std::string_view culture) { return ParseDecimal<double>(text, culture); }

// Widening to double is exact but exposes the float's binary tail; seven digits cut it off, so
// 0.1f prints as "0.1".
std::string FloatToText(float value) { return GeneralFormat(value, 7, CurrentCulture()); }
std::string FloatToText(float value, std::string_view culture) { return GeneralFormat(value, 7, culture); }
std::string DoubleToText(double value) { return GeneralFormat(value, 15, CurrentCulture()); }
std::string DoubleToText(double value, std::string_view culture) { return GeneralFormat(value, 15, culture); }

std::string ToText(std::int64_t value) { return std::to_string(value); }

std::string FormatPattern(std::int32_t value, std::string_view pattern) {
    return ApplyPattern(DigitsOf(static_cast<std::int64_t>(value)), pattern, CurrentCulture());
}
// Integers do not pass through double, so every digit of a large int64 reaches the pattern instead
// of only the first fifteen.
std::string FormatPattern(std::int64_t value, std::string_view pattern) {
    return ApplyPattern(DigitsOf(value), pattern, CurrentCulture());
}
std::string FormatPattern(float value, std::string_view pattern) { return FormatPattern(value, pattern, CurrentCulture()); }
std::string FormatPattern(double value, std::string_view pattern) { return FormatPattern(value, pattern, CurrentCulture()); }

// The digits are first cut to the type's default precision, as its default text is, so that
// 0.1 * 3 shows as 0.3 and a float's binary noise never decides a rounding.
std::string FormatPattern(float value, std::string_view pattern, std::string_view culture) {
    // Infinity and NaN have no digits to lay out, so the pattern is ignored and their plain names
    // are returned.
    if (!std::isfinite(value)) return GeneralFormat(value, 7, culture);
    return ApplyPattern(DigitsOf(value, 7), pattern, culture);
}
std::string FormatPattern(double value, std::string_view pattern, std::string_view culture) {
    if (!std::isfinite(value)) return GeneralFormat(value, 15, culture);
    return ApplyPattern(DigitsOf(value, 15), pattern, culture);
}

}  // namespace engine::data
