/*
 * Issues and checks signed tickets with libsodium's detached signatures, and makes the key pairs
 * they need. Issue packs the fields into bytes, signs them and encodes fields and signature
 * together as text; Check decodes that text, verifies the signature and only then reads the
 * fields. Both go through KeyFromText first, which also makes sure libsodium is initialised before
 * it is used.
 */
#include "engine/net/JoinTicket.h"

#include <chrono>
#include <vector>

#include <sodium.h>

namespace engine::net {

namespace {

constexpr uint8_t kVersion = 1;

bool Ready() {
    // The static runs this once, even with several threads calling; sodium_init returns 1 when the
    // library was already set up, which counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string ToText(const unsigned char* data, std::size_t n) {
    // The encoded length includes the terminating NUL, which the resize below cuts off: 32 bytes
    // need 44 characters here and leave 43.
    std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), data, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.find('\0'));
    return out;
}

bool FromText(std::string_view text, std::vector<unsigned char>& out, std::size_t maxBytes) {
    out.assign(maxBytes, 0);
    std::size_t n = 0;
    // With no end pointer passed, a stray character after the Base64 makes the decode fail, as
    // does output beyond maxBytes.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &n, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return false;
    out.resize(n);
    return true;
}

void PutInt(std::vector<unsigned char>& b, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint64_t GetInt(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

bool KeyFromText(std::string_view text, std::size_t size, std::vector<unsigned char>& key) {
    return Ready() && FromText(text, key, size + 1) && key.size() == size;
}

}  // namespace

std::string JoinTicket::Issue(std::string_view secretKeyText, int32_t accountId, std::string_view userName,
                              int64_t now, int lifetimeSeconds) {
    std::vector<unsigned char> key;
    if (!KeyFromText(secretKeyText, crypto_sign_SECRETKEYBYTES, key) || userName.size() > kMaxUserName) return {};
    std::vector<unsigned char> body;
    body.push_back(kVersion);
    PutInt(body, static_cast<uint32_t>(accountId), 4);
    PutInt(body, static_cast<uint64_t>(now + lifetimeSeconds), 8);
    body.insert(body.end(), userName.begin(), userName.end());
    // The signature covers everything before it, version and expiry included; a 5-byte name gives
    // 13 + 5 = 18 signed bytes and 82 in all.
    const std::size_t signedLength = body.size();
    body.resize(signedLength + crypto_sign_BYTES);
    crypto_sign_detached(body.data() + signedLength, nullptr, body.data(), signedLength, key.data());
    sodium_memzero(key.data(), key.size());
    return ToText(body.data(), body.size());
}

std::optional<JoinTicket> JoinTicket::Check(std::string_view ticketText, std::string_view publicKeyText, int64_t now) {
    std::vector<unsigned char> key, body;
    if (!KeyFromText(publicKeyText, crypto_sign_PUBLICKEYBYTES, key)) return std::nullopt;
    constexpr std::size_t kFixed = 1 + 4 + 8;
    if (!FromText(ticketText, body, kFixed + kMaxUserName + crypto_sign_BYTES)) return std::nullopt;
    // The length test comes first: it keeps body[0] in range and the subtraction below from
    // wrapping. The shortest body that passes has an empty name and 77 bytes.
    if (body.size() < kFixed + crypto_sign_BYTES || body[0] != kVersion) return std::nullopt;
    const std::size_t signedLength = body.size() - crypto_sign_BYTES;
    if (crypto_sign_verify_detached(body.data() + signedLength, body.data(), signedLength, key.data()) != 0)
        return std::nullopt;
    JoinTicket t;
    t.accountId = static_cast<int32_t>(static_cast<uint32_t>(GetInt(body.data() + 1, 4)));
    t.expiresAt = static_cast<int64_t>(GetInt(body.data() + 5, 8));
    t.userName.assign(reinterpret_cast<const char*>(body.data() + kFixed), signedLength - kFixed);
    // The expiry second itself is already too late: a ticket issued at 1000 for 300 seconds passes
    // at 1299 and fails at 1300.
    if (now >= t.expiresAt) return std::nullopt;
    return t;
}

JoinTicket::Keys JoinTicket::MakeKeys() {
    Keys keys;
    if (!Ready()) return keys;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    keys.publicKey = ToText(pk, sizeof pk);
    keys.secretKey = ToText(sk, sizeof sk);
    sodium_memzero(sk, sizeof sk);
    return keys;
}

std::string JoinTicket::PublicKeyOf(std::string_view secretKeyText) {
    std::vector<unsigned char> key;
    if (!KeyFromText(secretKeyText, crypto_sign_SECRETKEYBYTES, key)) return {};
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    // libsodium's Ed25519 secret key carries the public key inside it, so this only copies it out.
    crypto_sign_ed25519_sk_to_pk(pk, key.data());
    sodium_memzero(key.data(), key.size());
    return ToText(pk, sizeof pk);
}

int64_t JoinTicket::Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace engine::net
