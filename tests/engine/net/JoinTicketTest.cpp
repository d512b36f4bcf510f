/*
 * Issues join tickets with a secret key and checks them with the matching public key, covering
 * what a valid ticket yields and what gets refused. Time is passed in as a number, so lifetimes
 * are tested without waiting or reading a clock.
 */
#include <gtest/gtest.h>

#include "engine/net/JoinTicket.h"

namespace {

using engine::net::JoinTicket;

TEST(JoinTicketTest, ChecksOutOnlyUnderItsKeyAndWithinItsLifetime) {
    const auto keys = JoinTicket::MakeKeys();
    const auto other = JoinTicket::MakeKeys();
    const int64_t now = 1'700'000'000;
    const std::string ticket = JoinTicket::Issue(keys.secretKey, 42, "Mira", now, 300);
    ASSERT_FALSE(ticket.empty());
    const auto ok = JoinTicket::Check(ticket, keys.publicKey, now + 10);
    // Ten seconds into a lifetime of 300, the ticket gives back the account, the name and the
    // moment it expires.
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->accountId, 42);
    EXPECT_EQ(ok->userName, "Mira");
    EXPECT_EQ(ok->expiresAt, now + 300);

    std::string renamed = ticket;
    // Picks a replacement that is sure to differ from the character already there, as writing the
    // same one would leave the ticket valid.
    renamed[20] = renamed[20] == 'x' ? 'y' : 'x';
    // Each row changes one thing about the valid combination, so a wrong acceptance points to a
    // single rule. The expired row uses exactly now + 300: the end of the lifetime is no longer
    // part of it.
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

TEST(JoinTicketTest, IssuingNeedsASecretKeyAndASaneName) {
    const auto keys = JoinTicket::MakeKeys();
    // Issue reports failure through an empty ticket, here because a public key cannot stand in for
    // the secret one.
    EXPECT_TRUE(JoinTicket::Issue(keys.publicKey, 1, "Mira", 0).empty());
    EXPECT_TRUE(JoinTicket::Issue("", 1, "Mira", 0).empty());
    // One character above the limit, the shortest name that is too long.
    EXPECT_TRUE(JoinTicket::Issue(keys.secretKey, 1, std::string(JoinTicket::kMaxUserName + 1, 'a'), 0).empty());
    // The public key can be worked out from the secret key alone, so storing the secret is enough
    // to recover the pair.
    EXPECT_EQ(JoinTicket::PublicKeyOf(keys.secretKey), keys.publicKey);
}

}  // namespace
