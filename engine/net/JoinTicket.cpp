/*
 * Packs a ticket's fields into bytes, signs them with Ed25519 through libsodium and turns the
 * result into text; Check undoes those steps in reverse and reads the fields only after the
 * signature holds. The contents are signed, not encrypted, so whoever holds a ticket can read it.
 * Both directions take the time from the caller. No ticket is remembered here, so accepting an id
 * only once is up to the caller.
 */
#include "engine/net/JoinTicket.h"

#include <chrono>
#include <vector>

#include <sodium.h>

namespace engine::net {

namespace {

// Goes first in the signed bytes, so Check can tell the layout before reading any other field. A
// change of layout needs a new value here.
constexpr uint8_t kVersion = 2;
// version, account, expiry, sessions, id, server name length
constexpr std::size_t kFixed = 1 + 4 + 8 + 1 + JoinTicket::kIdBytes + 1;

bool Ready() {
    // sodium_init returns 1 when the library was already set up, so only a negative result is a
    // failure. The static keeps the first outcome for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string ToText(const unsigned char* data, std::size_t n) {
    std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), data, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // The computed length includes a terminating NUL, which is cut here: 32 bytes give 43
    // characters from a buffer of 44.
    out.resize(out.find('\0'));
    return out;
}

// maxBytes limits the decoded size, and longer input fails. With no end pointer passed, libsodium
// also refuses text with characters left over after the Base64. Use out only when this returns
// true.
bool FromText(std::string_view text, std::vector<unsigned char>& out, std::size_t maxBytes) {
    out.assign(maxBytes, 0);
    std::size_t n = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &n, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return false;
    out.resize(n);
    return true;
}

// Lowest byte first whatever the machine's own order: 300 in 4 bytes is 2C 01 00 00. GetInt must
// mirror this.
void PutInt(std::vector<unsigned char>& b, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint64_t GetInt(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

std::string ToHex(const unsigned char* data, std::size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, n);
    out.resize(n * 2);
    return out;
}

// Also makes sure libsodium is initialised, which the callers rely on for the calls that follow.
// Only the decoded length is compared, with one spare byte so that a key one byte too long still
// decodes and then fails the comparison.
bool KeyFromText(std::string_view text, std::size_t size, std::vector<unsigned char>& key) {
    return Ready() && FromText(text, key, size + 1) && key.size() == size;
}

}  // namespace

std::string JoinTicket::Issue(std::string_view secretKeyText, const JoinTicket& contents, int64_t now,
                              int lifetimeSeconds) {
    std::vector<unsigned char> key;
    if (!KeyFromText(secretKeyText, crypto_sign_SECRETKEYBYTES, key)) return {};
    // Check enforces the same limits, so a ticket outside them would be signed and then refused.
    // The name limit also keeps the server name's length within its single byte.
    if (contents.userName.empty() || contents.userName.size() > kMaxUserName || contents.serverName.empty() ||
        contents.serverName.size() > kMaxServerName || contents.sessions < 1 || contents.sessions > kMaxSessions) {
        sodium_memzero(key.data(), key.size());
        return {};
    }
    std::vector<unsigned char> body;
    body.push_back(kVersion);
    PutInt(body, static_cast<uint32_t>(contents.accountId), 4);
    PutInt(body, static_cast<uint64_t>(now + lifetimeSeconds), 8);
    body.push_back(static_cast<unsigned char>(contents.sessions));
    unsigned char id[kIdBytes];
    randombytes_buf(id, sizeof id);
    body.insert(body.end(), id, id + sizeof id);
    body.push_back(static_cast<unsigned char>(contents.serverName.size()));
    body.insert(body.end(), contents.serverName.begin(), contents.serverName.end());
    // The user name carries no length: it runs from the end of the server name to the signature.
    body.insert(body.end(), contents.userName.begin(), contents.userName.end());
    const std::size_t signedLength = body.size();
    // The length to sign is taken before the buffer grows, so the signature covers everything
    // ahead of it, version byte included, and not itself.
    body.resize(signedLength + crypto_sign_BYTES);
    crypto_sign_detached(body.data() + signedLength, nullptr, body.data(), signedLength, key.data());
    // Wiped before the vector frees its memory, as on the early return above.
    sodium_memzero(key.data(), key.size());
    return ToText(body.data(), body.size());
}

std::optional<JoinTicket> JoinTicket::Check(std::string_view ticketText, std::string_view publicKeyText, int64_t now,
                                            std::string* why) {
    const auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return std::nullopt;
    };
    std::vector<unsigned char> key, body;
    if (!KeyFromText(publicKeyText, crypto_sign_PUBLICKEYBYTES, key)) return refuse("no usable ticket key");
    if (!FromText(ticketText, body, kFixed + kMaxServerName + kMaxUserName + crypto_sign_BYTES))
        return refuse("not a ticket");
    if (body.empty()) return refuse("not a ticket");
    // An older ticket's layout is not read at all: its fields would not mean the same.
    if (body[0] != kVersion) return refuse("a ticket of another version");
    // Must precede the subtraction below, which would wrap on a short body, and the fixed offsets
    // read later. The least is 31 + 64 = 95 bytes.
    if (body.size() < kFixed + crypto_sign_BYTES) return refuse("not a ticket");
    const std::size_t signedLength = body.size() - crypto_sign_BYTES;
    if (crypto_sign_verify_detached(body.data() + signedLength, body.data(), signedLength, key.data()) != 0)
        return refuse("the signature does not check out");
    // Offsets from here skip the version byte: account at 0, expiry at 4, sessions at 12, id at
    // 13, server name length at 29. The names then start at body offset 31, which is kFixed.
    const unsigned char* p = body.data() + 1;
    JoinTicket t;
    t.accountId = static_cast<int32_t>(static_cast<uint32_t>(GetInt(p, 4)));
    t.expiresAt = static_cast<int64_t>(GetInt(p + 4, 8));
    t.sessions = p[12];
    t.id = ToHex(p + 13, kIdBytes);
    const std::size_t serverLength = p[13 + kIdBytes];
    // Keeps the user name's length from wrapping. With 46 signed bytes and a server name of 10,
    // the user name gets 46 - 31 - 10 = 5; a server name of 15 leaves it empty, which is refused
    // below.
    if (kFixed + serverLength > signedLength || serverLength == 0) return refuse("not a ticket");
    t.serverName.assign(reinterpret_cast<const char*>(body.data() + kFixed), serverLength);
    t.userName.assign(reinterpret_cast<const char*>(body.data() + kFixed + serverLength),
                      signedLength - kFixed - serverLength);
    if (t.sessions < 1 || t.sessions > kMaxSessions || t.userName.empty()) return refuse("not a ticket");
    // The expiry second itself is already too late: issued at 1000 for 300 seconds, a ticket
    // passes at 1299 and fails at 1300.
    if (now >= t.expiresAt) return refuse("expired");
    return t;
}

// Both texts stay empty when libsodium cannot start. The raw secret is wiped from the stack, but
// the returned text is just as secret and is the caller's to protect.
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
    // libsodium's secret key already contains the public key, so this copies it out and derives
    // nothing.
    crypto_sign_ed25519_sk_to_pk(pk, key.data());
    sodium_memzero(key.data(), key.size());
    return ToText(pk, sizeof pk);
}

bool JoinTicket::IsPublicKey(std::string_view keyText) {
    std::vector<unsigned char> key;
    return KeyFromText(keyText, crypto_sign_PUBLICKEYBYTES, key);
}

int64_t JoinTicket::Now() {
    // Wall-clock time, since the expiry is compared between machines and a steady clock has no
    // shared epoch.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace engine::net
