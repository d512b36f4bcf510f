#pragma once
// What the service keeps of a password: only a slow salted hash (argon2id) of the digest
// the client sends, so a copy of the database does not give away anyone's login.

#include <optional>
#include <string>
#include <string_view>

namespace learning {

class PasswordHasher {
public:
    // `fast` picks the cheapest argon2id settings; only for tests, where hundreds of
    // accounts are made and the cost of the hash is not what is being checked.
    explicit PasswordHasher(bool fast = false);

    // The text stored for a password; nothing when the hash could not be made.
    std::optional<std::string> Hash(std::string_view secret) const;
    bool Verify(const std::string& stored, std::string_view secret) const;
    // The same work as a Verify that fails, for a name that has no account: an answer that
    // came quicker would tell that the account does not exist.
    void VerifyNothing(std::string_view secret) const;

    // What a download carries in "password": not a digest (it is no hexadecimal text), so
    // an upload that sends it back means "keep the password as it is".
    static constexpr std::string_view kUnchangedMarker = "(unchanged)";

    // The digest the client sends for a typed password: the text as 7-bit ASCII (any other
    // character, counted in 16-bit units, becomes "?"), SHA-512, uppercase hexadecimal.
    static std::string ClientDigest(std::string_view typedUtf8);

private:
    unsigned long long opsLimit_;
    std::size_t memLimit_;
    bool ready_ = false;
    std::string dummy_;  // a hash of a random secret, made with the same settings
};

}  // namespace learning
