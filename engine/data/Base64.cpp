/*
 * Converts bytes to Base64 text and back through OpenSSL's block functions. Both directions work
 * chunk by chunk, growing the output before each call and trimming it to the length the call
 * reports. Decoding first strips white space and checks length and alphabet, so a malformed text
 * fails before anything is decoded.
 */
#include "engine/data/Base64.h"

#include <openssl/evp.h>

#include <climits>

namespace engine::data {

namespace {

bool IsBase64Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool IsBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    // EVP_EncodeBlock takes an int length, so very large inputs go through in whole groups.
    constexpr std::size_t kChunk = (INT_MAX / 4 / 3) * 3;
    std::size_t done = 0;
    do {
        std::size_t n = std::min(kChunk, bytes.size() - done);
        std::size_t at = text.size();
        // The extra byte holds the NUL that EVP_EncodeBlock appends, and the resize after the call
        // drops it. Four bytes need (4 + 2) / 3 * 4 + 1 = 9, of which 8 stay.
        text.resize(at + (n + 2) / 3 * 4 + 1);
        int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + at), bytes.data() + done, static_cast<int>(n));
        text.resize(at + static_cast<std::size_t>(written));
        done += n;
    } while (done < bytes.size());
    return text;
}

std::string Base64Encode(std::string_view bytes) {
    return Base64Encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!IsBase64Space(c)) clean.push_back(c);
    if (clean.size() % 4 != 0) return Fail("Base64 text length is not a multiple of four");

    std::size_t padding = 0;
    // The length check leaves at least four characters here, so size() - 2 is in range. Any
    // earlier '=' fails the letter check below: "A===" counts 2 as padding and is refused at index
    // 1.
    if (!clean.empty() && clean.back() == '=') padding = clean[clean.size() - 2] == '=' ? 2 : 1;
    for (std::size_t i = 0; i < clean.size() - padding; ++i)
        if (!IsBase64Letter(clean[i])) return Fail("Base64 text holds a character outside the alphabet");

    std::vector<std::uint8_t> bytes;
    // A multiple of four, so no group straddles two chunks and padding falls in the last one.
    constexpr std::size_t kChunk = (INT_MAX / 4 / 3) * 4;
    for (std::size_t at = 0; at < clean.size(); at += kChunk) {
        std::size_t n = std::min(kChunk, clean.size() - at);
        std::size_t old = bytes.size();
        bytes.resize(old + n / 4 * 3);
        int written = EVP_DecodeBlock(bytes.data() + old, reinterpret_cast<const unsigned char*>(clean.data() + at), static_cast<int>(n));
        if (written < 0) return Fail("Base64 text is damaged");
        bytes.resize(old + static_cast<std::size_t>(written));
    }
    // EVP_DecodeBlock decodes the padding as zero bytes; they are not part of the data.
    bytes.resize(bytes.size() - padding);
    return bytes;
}

}  // namespace engine::data
