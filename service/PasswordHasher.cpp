/*
 * Makes and checks argon2id hashes through libsodium, and computes with OpenSSL the digest a
 * client sends in place of the typed password. The constructor sets the cost limits and the ready
 * flag, which Hash and Verify both test before doing any work. ClientDigest is static and needs
 * none of that state.
 */
#include "service/PasswordHasher.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <cstdint>
#include <vector>

namespace learning {

PasswordHasher::PasswordHasher(bool fast)
    : opsLimit_(fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      memLimit_(fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) {
    // Safe to call repeatedly and from several threads; it only fails without a
    // random source, and then no hash is made at all.
    ready_ = sodium_init() >= 0;
    if (ready_) {
        unsigned char random[32];
        randombytes_buf(random, sizeof random);
        // Hash gives nothing while ready_ is false, so this has to come after sodium_init.
        dummy_ = Hash(std::string_view(reinterpret_cast<const char*>(random), sizeof random)).value_or("");
    }
}

// The cost settings are read from the stored text, so checking against dummy_ takes the work of a
// real account's hash.
void PasswordHasher::VerifyNothing(std::string_view secret) const { (void)Verify(dummy_, secret); }

std::optional<std::string> PasswordHasher::Hash(std::string_view secret) const {
    char out[crypto_pwhash_STRBYTES];
    if (!ready_) return std::nullopt;
    if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), opsLimit_, memLimit_,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(out);
}

bool PasswordHasher::Verify(const std::string& stored, std::string_view secret) const {
    // An empty stored text matches no secret.
    if (!ready_ || stored.empty()) return false;
    return crypto_pwhash_str_verify(stored.c_str(), secret.data(), secret.size()) == 0;
}

std::string PasswordHasher::ClientDigest(std::string_view typed) {
    std::vector<unsigned char> bytes;
    bytes.reserve(typed.size());
    for (std::size_t i = 0; i < typed.size();) {
        auto lead = static_cast<unsigned char>(typed[i]);
        if (lead < 0x80) {
            bytes.push_back(lead);
            ++i;
            continue;
        }
        // The lead byte tells the length in UTF-8: C3 A9 is one character of two bytes and gives
        // one "?", F0 9F 98 80 has four bytes and gives two.
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // The length is checked first, so the loop never reads past the end of the text.
        bool whole = i + length <= typed.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(typed[i + k]) & 0xC0) == 0x80;
        // A broken sequence uses up its first byte only; the bytes after it are looked at afresh.
        if (!whole) length = 1;
        // A character beyond the 16-bit range takes two units, so it turns into two "?".
        bytes.push_back('?');
        if (whole && length == 4) bytes.push_back('?');
        i += length;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha512(), nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: byte 0x3F becomes "3F", and the 64 bytes of SHA-512 become 128
        // characters.
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

}  // namespace learning
