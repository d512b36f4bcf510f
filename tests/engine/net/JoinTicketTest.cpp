/*
 * Signs join tickets and reads them back, with no server or socket involved. MakeKeys gives each
 * test a fresh key pair, Issue signs the contents with the secret half, and Check opens the text
 * with the public half. The current time is passed in as seconds, so expiry is tested without
 * waiting. A refused Issue shows as an empty string and a refused Check as an empty result. One
 * test builds its ticket byte by byte with libsodium, because Issue writes a different layout.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include "engine/net/JoinTicket.h"

namespace {

using engine::net::JoinTicket;

// The defaults pass Issue, so a test names just the field it wants to spoil. The id and the expiry
// are left alone here; the checks read them from the ticket that comes back.
JoinTicket Contents(int32_t account = 42, std::string user = "Mira", std::string server = "school", int sessions = 3) {
    JoinTicket t;
    t.accountId = account;
    t.userName = std::move(user);
    t.serverName = std::move(server);
    t.sessions = sessions;
    return t;
}

TEST(JoinTicketTest, ChecksOutOnlyUnderItsKeyAndWithinItsLifetime) {
    const auto keys = JoinTicket::MakeKeys();
    const auto other = JoinTicket::MakeKeys();
    const int64_t now = 1'700'000'000;
    const std::string ticket = JoinTicket::Issue(keys.secretKey, Contents(), now, 300);
    ASSERT_FALSE(ticket.empty());
    const auto ok = JoinTicket::Check(ticket, keys.publicKey, now + 10);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->accountId, 42);
    EXPECT_EQ(ok->userName, "Mira");
    EXPECT_EQ(ok->serverName, "school");
    EXPECT_EQ(ok->sessions, 3);
    // The id comes back as text, two characters for each of its bytes.
    EXPECT_EQ(ok->id.size(), JoinTicket::kIdBytes * 2);
    EXPECT_EQ(ok->expiresAt, now + 300);

    std::string renamed = ticket;
    // Swaps one character for another that is certain to differ. Both x and y are Base64 letters,
    // so the text still decodes and the refusal has to come from its content.
    renamed[20] = renamed[20] == 'x' ? 'y' : 'x';
    // Each row spoils one thing about a good ticket. The expired row checks at now + 300, which
    // equals expiresAt, so a ticket is already refused in the very second it expires.
    const struct {
        const char* what;
        std::string ticket, key;
        int64_t at;
    } refused[] = {
        {"another service's key", ticket, other.publicKey, now},
        {"expired", ticket, keys.publicKey, now + 300},
        {"altered", renamed, keys.publicKey, now},
        {"cut short", ticket.substr(0, ticket.size() - 4), keys.publicKey, now},
        {"not Base64", "!!!", keys.publicKey, now},
        {"a secret key for a public one", ticket, keys.secretKey, now},
        {"no key", ticket, "", now},
    };
    for (const auto& c : refused) EXPECT_FALSE(JoinTicket::Check(c.ticket, c.key, c.at)) << c.what;
}

TEST(JoinTicketTest, EveryTicketHasAnIdOfItsOwn) {
    const auto keys = JoinTicket::MakeKeys();
    // Same contents, same issue time and same key for both tickets, so nothing but the id is left
    // to tell them apart.
    const auto a = JoinTicket::Check(JoinTicket::Issue(keys.secretKey, Contents(), 0), keys.publicKey, 1);
    const auto b = JoinTicket::Check(JoinTicket::Issue(keys.secretKey, Contents(), 0), keys.publicKey, 1);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->id, b->id);
}

// The layout before tickets named their server: signed and in date, yet refused.
TEST(JoinTicketTest, AFirstVersionTicketIsRefusedCleanly) {
    const auto keys = JoinTicket::MakeKeys();
    // The test calls libsodium directly, which needs this first. It returns 1 when the library is
    // already set up, so anything from 0 up is fine.
    ASSERT_GE(sodium_init(), 0);
    std::vector<unsigned char> sk(crypto_sign_SECRETKEYBYTES), pk(crypto_sign_PUBLICKEYBYTES);
    size_t n = 0;
    // The raw key bytes are needed to sign by hand; keys hold them as unpadded URL-safe Base64.
    ASSERT_EQ(sodium_base642bin(sk.data(), sk.size(), keys.secretKey.data(), keys.secretKey.size(), nullptr, &n,
                                nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING),
              0);
    std::vector<unsigned char> body{1, 42, 0, 0, 0};
    const uint64_t expires = 2'000'000'000;
    // The expiry goes in low byte first, and lies past the 1'700'000'000 used in the check, so age
    // cannot be the reason for the refusal.
    for (int i = 0; i < 8; ++i) body.push_back(static_cast<unsigned char>(expires >> (8 * i)));
    for (char c : std::string("Mira")) body.push_back(static_cast<unsigned char>(c));
    // Noted before the body grows: the signature covers the bytes up to here and is then written
    // right behind them.
    const std::size_t signedLength = body.size();
    body.resize(signedLength + crypto_sign_BYTES);
    crypto_sign_detached(body.data() + signedLength, nullptr, body.data(), signedLength, sk.data());
    std::string text(sodium_base64_ENCODED_LEN(body.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(text.data(), text.size(), body.data(), body.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // The encoded length counts a closing zero byte, which has to go or it would become part of
    // the ticket.
    text.resize(text.find('\0'));
    std::string why;
    EXPECT_FALSE(JoinTicket::Check(text, keys.publicKey, 1'700'000'000, &why));
    // The reason matters as much as the refusal: a bad signature or a bad length would also fail,
    // but with another text.
    EXPECT_EQ(why, "a ticket of another version");
}

TEST(JoinTicketTest, IssuingNeedsASecretKeySaneNamesAndASessionCount) {
    const auto keys = JoinTicket::MakeKeys();
    EXPECT_TRUE(JoinTicket::Issue(keys.publicKey, Contents(), 0).empty());
    EXPECT_TRUE(JoinTicket::Issue("", Contents(), 0).empty());
    // The name rows go one past the limit or down to empty, and the session rows sit just outside
    // 1 to kMaxSessions.
    const struct {
        const char* what;
        JoinTicket contents;
    } refused[] = {
        {"name too long", Contents(1, std::string(JoinTicket::kMaxUserName + 1, 'a'))},
        {"no name", Contents(1, "")},
        {"no server", Contents(1, "Mira", "")},
        {"server name too long", Contents(1, "Mira", std::string(JoinTicket::kMaxServerName + 1, 's'))},
        {"no sessions", Contents(1, "Mira", "school", 0)},
        {"more sessions than students", Contents(1, "Mira", "school", JoinTicket::kMaxSessions + 1)},
    };
    for (const auto& c : refused) EXPECT_TRUE(JoinTicket::Issue(keys.secretKey, c.contents, 0).empty()) << c.what;
    EXPECT_EQ(JoinTicket::PublicKeyOf(keys.secretKey), keys.publicKey);
}

}  // namespace
