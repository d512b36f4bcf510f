#pragma once
// Number texts. Integers are culture-independent; decimal numbers follow the current
// culture's symbols (decimal point, thousands separator, signs) unless a culture is given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/data/Culture.h"

namespace engine::data {

// Optional blanks, an optional sign, decimal digits, optional blanks. Out of range → nothing.
std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);

// Optional blanks, an optional sign, digits with thousands separators, a decimal separator and
// more digits, an exponent ("e" or "E", optional sign, digits), optional blanks; also the
// culture's names of infinity and "not a number". A finite text too large for the type is
// refused rather than read as infinity.
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
std::optional<float> ParseFloat(std::string_view text, std::string_view culture);
std::optional<double> ParseDouble(std::string_view text, std::string_view culture);

// The default text of a float: general format, at most seven significant digits, as short as
// possible (0.5 → "0.5", 1 → "1", 1e-05 → "1E-05", 12345678 → "1.234568E+07"); the decimal
// separator is the culture's.
std::string FloatToText(float value);
std::string FloatToText(float value, std::string_view culture);
// The same for a double with at most fifteen significant digits.
std::string DoubleToText(double value);
std::string DoubleToText(double value, std::string_view culture);

// Decimal text of an integer ("-5").
std::string ToText(std::int64_t value);

// A number through a digit pattern: "0" is a digit that is always shown, "#" one shown only
// when significant, "," between placeholders groups thousands (culture separator), "." starts
// the decimals (culture separator); characters before and after the placeholders are copied.
// FormatPattern(7, "000") → "007", FormatPattern(-5, "000") → "-005", FormatPattern(0, "##0")
// → "0", FormatPattern(33.5, "##0") → "34" (halves round away from zero).
std::string FormatPattern(std::int32_t value, std::string_view pattern);
std::string FormatPattern(std::int64_t value, std::string_view pattern);
std::string FormatPattern(float value, std::string_view pattern);  // seven significant digits first
std::string FormatPattern(double value, std::string_view pattern);  // fifteen significant digits first
std::string FormatPattern(float value, std::string_view pattern, std::string_view culture);
std::string FormatPattern(double value, std::string_view pattern, std::string_view culture);

}  // namespace engine::data
