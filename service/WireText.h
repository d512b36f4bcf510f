#pragma once
// Small text helpers shared by the scripts: the second unescaping of client-escaped form
// values, digests and one-time codes, and number parsing that refuses what is not a number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace learning {

// Undoes the client's own URL escaping, which it applies before the form encoding so that
// the decoded form still holds "%40" for "@"; "+" stands for a space.
std::string UnescapeOnce(std::string_view text);

// Decimal integer: an optional "-" and digits, nothing else.
std::optional<std::int64_t> ParseDecimal(std::string_view text);
std::optional<std::int32_t> ParseDecimal32(std::string_view text);

// MD5 of the bytes as 32 lowercase hexadecimal digits.
std::string Md5Hex(std::string_view text);

// Comparison whose time does not depend on where the texts differ.
bool SameSecret(std::string_view a, std::string_view b);

// A fresh one-time code for a link (64 hexadecimal digits) and the digest kept of it.
std::string NewCode();
std::string CodeDigest(std::string_view code);
bool LooksLikeCode(std::string_view code);

// A random account id from 1 to 2^31 - 1: the client reads ids as 32-bit integers.
std::int64_t NewAccountId();

std::string HtmlEscape(std::string_view text);

}  // namespace learning
