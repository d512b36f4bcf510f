#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::net {

// A short-lived proof that the learning service signed this account in under this user
// name. The service signs it with its secret key; a server or hosting device checks it with
// the service's public key alone, so no server ever holds anything that could forge one.
// Text form: URL-safe Base64 of [version 1][account int32][expires int64][name][signature 64].
class JoinTicket {
public:
    static constexpr int kLifetimeSeconds = 300;
    static constexpr std::size_t kMaxUserName = 128;

    int32_t accountId = 0;
    std::string userName;
    int64_t expiresAt = 0;  // seconds since the Unix epoch

    // Empty when the key is not a secret signing key in text form or the name is too long.
    static std::string Issue(std::string_view secretKeyText, int32_t accountId, std::string_view userName,
                             int64_t now, int lifetimeSeconds = kLifetimeSeconds);
    // The ticket's contents when its signature checks out under the key and it has not
    // expired at `now`; nothing otherwise.
    static std::optional<JoinTicket> Check(std::string_view ticketText, std::string_view publicKeyText, int64_t now);

    // A fresh key pair in text form.
    struct Keys {
        std::string publicKey;
        std::string secretKey;
    };
    static Keys MakeKeys();
    // The public half of a secret key in text form; empty when it is not one.
    static std::string PublicKeyOf(std::string_view secretKeyText);
    static int64_t Now();
};

}  // namespace engine::net
