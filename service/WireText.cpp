/*
 * Converts between raw bytes and the text the scripts exchange. The number parsers return nothing
 * for malformed or out-of-range input. NewCode makes a code, LooksLikeCode checks its shape and
 * CodeDigest derives the value to keep; the random and keyless hashing calls come from libsodium,
 * MD5 from OpenSSL.
 */
#include "service/WireText.h"

#include "service/FormText.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <charconv>
#include <limits>

namespace learning {
namespace {

std::string Hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0xF]);
    }
    return out;
}

}  // namespace

std::string UnescapeOnce(std::string_view text) { return DecodeFormValue(text); }

std::optional<std::int64_t> ParseDecimal(std::string_view text) {
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit: "12x" gives 12 but ends early, so
    // it is refused.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseDecimal32(std::string_view text) {
    auto value = ParseDecimal(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::string Md5Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1) return {};
    return Hex(digest, size);
}

bool SameSecret(std::string_view a, std::string_view b) {
    // sodium_memcmp takes one length for both texts, so differing lengths are answered first.
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The upper bound is exclusive: the draw gives 0 to 2^31 - 2, and adding 1 keeps 0 from being an
// id.
std::int64_t NewAccountId() { return std::int64_t{randombytes_uniform(0x7FFFFFFFu)} + 1; }

std::string NewCode() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

std::string CodeDigest(std::string_view code) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(code.data()), code.size(),
                       nullptr, 0);
    return Hex(digest, sizeof digest);
}

bool LooksLikeCode(std::string_view code) {
    // NewCode writes 32 bytes as two digits each, hence 64; uppercase is refused because Hex
    // writes lowercase.
    if (code.size() != 64) return false;
    for (char c : code) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the "&" of an inserted entity is not escaped again.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace learning
