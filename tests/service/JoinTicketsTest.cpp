/*
 * Checks when a sign-in answer is turned into a signed ticket. Each test makes its own key pair
 * and hands JoinTicketReply a key, a login reply, a name lookup and a time. It then inspects the
 * reply's body, which is either a ticket that verifies with the matching public key or a text
 * holding "error".
 */
#include <gtest/gtest.h>

#include "engine/net/JoinTicket.h"
#include "service/JoinTickets.h"

namespace {

using learning::JoinTicketReply;
using learning::Reply;

TEST(JoinTicketsTest, ASignedInAccountGetsATicketForItsStoredName) {
    const auto keys = engine::net::JoinTicket::MakeKeys();
    const int64_t now = 1'800'000'000;
    // Whatever the form called the user, the ticket carries the name the service stored.
    const Reply reply = JoinTicketReply(keys.secretKey, Reply::Text("42"),
                                        [](int64_t id) { return std::optional<std::string>(id == 42 ? "mira" : "?"); }, now);
    // Issue and check share one time value, so passing time plays no part here.
    const auto ticket = engine::net::JoinTicket::Check(reply.body, keys.publicKey, now);
    ASSERT_TRUE(ticket) << reply.body;
    EXPECT_EQ(ticket->accountId, 42);
    EXPECT_EQ(ticket->userName, "mira");
}

TEST(JoinTicketsTest, NoTicketWithoutASignInOrAKey) {
    const auto keys = engine::net::JoinTicket::MakeKeys();
    const auto named = [](int64_t) { return std::optional<std::string>("mira"); };
    const auto unreadable = [](int64_t) { return std::optional<std::string>(); };
    // Each row spoils one input: the first three the login text, the fourth the name lookup, the
    // last two the key.
    const struct {
        const char* what;
        std::string key, login;
        std::function<std::optional<std::string>(int64_t)> userNameOf;
    } cases[] = {
        {"wrong password", keys.secretKey, "-2", named},
        {"not activated", keys.secretKey, "-1", named},
        {"storage failure", keys.secretKey, "error: database", named},
        {"account unreadable", keys.secretKey, "42", unreadable},
        {"no key set", "", "42", named},
        {"a public key for a secret one", keys.publicKey, "42", named},
    };
    for (const auto& c : cases) {
        const Reply reply = JoinTicketReply(c.key, Reply::Text(c.login), c.userNameOf, 0);
        EXPECT_NE(reply.body.find("error"), std::string::npos) << c.what << ": " << reply.body;
    }
}

}  // namespace
