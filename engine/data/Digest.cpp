/*
 * Computes SHA-512 and MD5 digests with OpenSSL and writes them as hexadecimal text. The text
 * overloads view their characters as bytes and forward to the span overloads, which hash into a
 * fixed-size array and pass it to the hex writer.
 */
#include "engine/data/Digest.h"

#include <openssl/evp.h>

#include <memory>

namespace engine::data {

namespace {

// N must be the digest size of `method` in bytes: EVP_Digest writes the whole digest into `out`
// before the length can be compared.
template <std::size_t N>
std::array<std::uint8_t, N> Digest(const EVP_MD* method, std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, N> out{};
    unsigned int length = 0;
    // EVP_Digest only fails on allocation failure; the zero digest then never matches anything.
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, method, nullptr) != 1 || length != N)
        out.fill(0);
    return out;
}

// The span borrows the text's memory, so the text must outlive it.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string ToHex(std::span<const std::uint8_t> bytes, HexCase letters) {
    const char* digits = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // The high four bits come first, so 0x3a becomes "3a" and a 16-byte digest gives 32
        // characters.
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0f]);
    }
    return hex;
}

std::array<std::uint8_t, 64> Sha512(std::span<const std::uint8_t> bytes) { return Digest<64>(EVP_sha512(), bytes); }
std::array<std::uint8_t, 16> Md5(std::span<const std::uint8_t> bytes) { return Digest<16>(EVP_md5(), bytes); }

std::string Sha512Hex(std::span<const std::uint8_t> bytes, HexCase letters) { return ToHex(Sha512(bytes), letters); }
std::string Sha512Hex(std::string_view bytes, HexCase letters) { return Sha512Hex(Bytes(bytes), letters); }
std::string Md5Hex(std::span<const std::uint8_t> bytes, HexCase letters) { return ToHex(Md5(bytes), letters); }
std::string Md5Hex(std::string_view bytes, HexCase letters) { return Md5Hex(Bytes(bytes), letters); }

}  // namespace engine::data
