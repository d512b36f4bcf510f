#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::net {

// A short-lived proof that the learning service signed this account in under this user
// name, for one world server. The service signs it with its secret key; a server or hosting
// device checks it with the service's public key alone, so no server ever holds anything that
// could forge one. The random id lets a server accept each ticket once; the session count is
// how many players the account may have in the world at once (one per student: siblings
// share the parent account's user name on their own tablets).
// Text form: URL-safe Base64 of [version 2][account int32][expires int64][sessions u8]
// [id 16][server name length u8][server name][user name][signature 64].
class JoinTicket {
public:
    static constexpr int kLifetimeSeconds = 300;
    static constexpr std::size_t kMaxUserName = 128;
    static constexpr std::size_t kMaxServerName = 64;
    static constexpr std::size_t kIdBytes = 16;
    static constexpr int kMaxSessions = 5;

    int32_t accountId = 0;
    std::string userName;
    std::string serverName;  // the world server it is for
    int sessions = 1;        // 1 to kMaxSessions
    std::string id;          // random, hex; filled in by Issue
    int64_t expiresAt = 0;   // seconds since the Unix epoch; filled in by Issue

    // Signs the account, names and session count of `contents` with a fresh random id.
    // Empty when the key is not a secret signing key in text form, a name is empty or too
    // long, or the session count is outside 1 to kMaxSessions.
    static std::string Issue(std::string_view secretKeyText, const JoinTicket& contents, int64_t now,
                             int lifetimeSeconds = kLifetimeSeconds);
    // The ticket's contents when its signature checks out under the key, it is of this
    // version and it has not expired at `now`; nothing otherwise, with `why` (when given) set
    // to a short reason.
    static std::optional<JoinTicket> Check(std::string_view ticketText, std::string_view publicKeyText, int64_t now,
                                           std::string* why = nullptr);

    // A fresh key pair in text form.
    struct Keys {
        std::string publicKey;
        std::string secretKey;
    };
    static Keys MakeKeys();
    // The public half of a secret key in text form; empty when it is not one.
    static std::string PublicKeyOf(std::string_view secretKeyText);
    static bool IsPublicKey(std::string_view keyText);
    static int64_t Now();
};

}  // namespace engine::net
