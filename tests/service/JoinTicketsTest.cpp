/*
 * Checks how a sign-in answer becomes a signed join ticket, first by calling JoinTicketReply with
 * a made-up account lookup, then through the getjointicket.php script of a running service.
 * Tickets are signed with the secret key of a fresh pair and opened again with the public one, so
 * the tests compare verified content and not raw text. Refusals are recognised by the word error
 * in the body. One test reads the name and student count from a real SQLite file, which is what
 * the made-up lookups stand in for.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/net/JoinTicket.h"
#include "service/AccountFields.h"
#include "service/JoinTickets.h"
#include "service/SqliteStorage.h"
#include "tests/service/ServiceFixture.h"

namespace {

using learning::JoinTicketReply;
using learning::JoinTicketSettings;
using learning::Reply;
using learning::TicketAccount;

// Passing an empty server gives settings that can sign but name no world server, which one of the
// refusal rows below uses.
JoinTicketSettings Settings(const engine::net::JoinTicket::Keys& keys, std::string server = "school") {
    JoinTicketSettings s;
    s.signingKey = keys.secretKey;
    s.worldServer = std::move(server);
    return s;
}

TEST(JoinTicketsTest, ASignedInAccountGetsATicketForItsStoredNameAndStudents) {
    const auto keys = engine::net::JoinTicket::MakeKeys();
    // The same instant goes to the signing and to the check, so the result does not depend on the
    // machine's clock.
    const int64_t now = 1'800'000'000;
    // Whatever the form called the user, the ticket carries the name the service stored.
    const Reply reply = JoinTicketReply(Settings(keys), Reply::Text("42"), [](int64_t id) {
        // Only id 42 gives mira: a sign-in text read as another number would show up as the name
        // "?".
        return std::optional<TicketAccount>(TicketAccount{id == 42 ? "mira" : "?", 3});
    }, now);
    const auto ticket = engine::net::JoinTicket::Check(reply.body, keys.publicKey, now);
    ASSERT_TRUE(ticket) << reply.body;
    EXPECT_EQ(ticket->accountId, 42);
    EXPECT_EQ(ticket->userName, "mira");
    EXPECT_EQ(ticket->serverName, "school");
    EXPECT_EQ(ticket->sessions, 3);
}

TEST(JoinTicketsTest, TheTicketNamesTheServicesWorldServerAndKeepsSessionsToOneToFive) {
    const auto keys = engine::net::JoinTicket::MakeKeys();
    // Student counts of 0 and -2 are raised to one session, 9 is cut to five, and 1 and 5 pass
    // unchanged.
    const struct {
        int students, sessions;
    } cases[] = {{0, 1}, {1, 1}, {5, 5}, {9, 5}, {-2, 1}};
    for (const auto& c : cases) {
        const Reply reply = JoinTicketReply(Settings(keys, "school-east"), Reply::Text("7"), [&](int64_t) {
            return std::optional<TicketAccount>(TicketAccount{"mira", c.students});
        }, 0);
        const auto ticket = engine::net::JoinTicket::Check(reply.body, keys.publicKey, 0);
        ASSERT_TRUE(ticket) << reply.body;
        EXPECT_EQ(ticket->serverName, "school-east");
        EXPECT_EQ(ticket->sessions, c.sessions) << c.students << " students";
    }
}

TEST(JoinTicketsTest, TheAccountsRecordGivesNameAndStudentCount) {
    std::string pattern = (std::filesystem::temp_directory_path() / "join-tickets-XXXXXX").string();
    // mkdtemp writes the folder's final name over the X characters in place, so it needs a
    // writable string, and pattern holds the real path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    std::string error;
    auto storage = learning::SqliteStorage::Open((folder / "service.db").string(), error);
    ASSERT_TRUE(storage) << error;
    learning::AccountChanges changes;
    const auto fields = learning::AccountFields();
    // A change names its field by index, so the index is looked up by name and the test does not
    // depend on the order of the fields.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == "username") changes.values.emplace_back(i, "family");
        if (fields[i].name == "students") changes.values.emplace_back(i, "4");
    }
    changes.passwordHash = "not a real hash";
    const auto id = storage->CreateAccount(changes, true);
    ASSERT_EQ(id.error, learning::StoreError::None);
    const auto account = learning::StoredTicketAccount(*storage, id.value);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->userName, "family");
    EXPECT_EQ(account->students, 4);
    // The new database holds one account, so an id 100 higher belongs to nobody and the lookup
    // gives an empty optional.
    EXPECT_FALSE(learning::StoredTicketAccount(*storage, id.value + 100));
    // The storage is let go before its folder is deleted, so no open database is left pointing at
    // removed files.
    storage.reset();
    std::filesystem::remove_all(folder);
}

TEST(JoinTicketsTest, NoTicketWithoutASignInOrAKey) {
    const auto keys = engine::net::JoinTicket::MakeKeys();
    // Answers for whatever id it is asked, so a refusal in the rows using it has to come from the
    // sign-in text or the settings.
    const auto named = [](int64_t) { return std::optional<TicketAccount>(TicketAccount{"mira", 1}); };
    const auto unreadable = [](int64_t) { return std::optional<TicketAccount>(); };
    JoinTicketSettings noKey;
    JoinTicketSettings publicKey = Settings(keys);
    // The key is present but of the wrong kind, unlike the row where none is set.
    publicKey.signingKey = keys.publicKey;
    const struct {
        const char* what;
        JoinTicketSettings settings;
        std::string login;
        std::function<std::optional<TicketAccount>(int64_t)> accountOf;
    } cases[] = {
        {"wrong password", Settings(keys), "-2", named},
        {"not activated", Settings(keys), "-1", named},
        {"storage failure", Settings(keys), "error: database", named},
        {"account unreadable", Settings(keys), "42", unreadable},
        {"no key set", noKey, "42", named},
        {"a public key for a secret one", publicKey, "42", named},
        {"no world server named", Settings(keys, ""), "42", named},
    };
    for (const auto& c : cases) {
        const Reply reply = JoinTicketReply(c.settings, Reply::Text(c.login), c.accountOf, 0);
        // The sign-in answers -2 and -1 do not hold this word, so handing them on unchanged would
        // fail here.
        EXPECT_NE(reply.body.find("error"), std::string::npos) << c.what << ": " << reply.body;
    }
}

// The script as the client reaches it: the account's id, with the session its sign-in gave.
class JoinTicketScript : public service_test::ServiceFixture {};

TEST_F(JoinTicketScript, AnswersASignedInAccountWithATicketForTheServicesWorldServer) {
    const auto keys = engine::net::JoinTicket::MakeKeys();
    // Options have to be set before Start, which launches the service with them.
    options_.ticketKey = keys.secretKey;
    options_.worldServer = "school-north";
    Start();
    const std::string id = RegisterParent("family", "family@x.org", "pass phrase");
    // This later registration makes sure that the ticket goes to the account asked for and not to
    // the newest one.
    const std::string other = RegisterParent("other", "other@x.org", "pass phrase");
    const std::string body = Post("getjointicket.php", {{"id", id}});
    const auto ticket = engine::net::JoinTicket::Check(body, keys.publicKey, engine::net::JoinTicket::Now());
    ASSERT_TRUE(ticket) << body;
    EXPECT_EQ(std::to_string(ticket->accountId), id);
    EXPECT_EQ(ticket->userName, "family");
    EXPECT_EQ(ticket->serverName, "school-north");
    EXPECT_EQ(ticket->sessions, 2);  // the account's two students
    // Without the account's session nobody gets its ticket.
    auto stranger = Stranger();
    // The right id is sent by a client without the session, so knowing an id must not be enough.
    auto res = stranger->Post("//getjointicket.php?&requiredForMobile=1", httplib::Params{{"id", id}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "error: sign in to this account first");
    (void)other;
}

TEST_F(JoinTicketScript, WithoutAKeyThereAreNoTickets) {
    // A key in the environment of whoever runs the tests could otherwise reach the service and
    // turn the refusal into a ticket.
    unsetenv("SCHOOL_TICKET_SECRET_KEY");
    Start();
    const std::string id = RegisterParent("family", "family@x.org", "pass phrase");
    EXPECT_NE(Post("getjointicket.php", {{"id", id}})
                  .find("error: join tickets are not set up"),
              std::string::npos);
}

}  // namespace
