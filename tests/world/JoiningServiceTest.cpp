// Joining after a login at the reference learning service, with the join ticket it signs.
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>

#include "accounts/Kelm_CanvasUI.h"
#include "accounts/Kelm_Credentials.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Login.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/core/Settings.h"
#include "service/LearningService.h"
#include "tests/world/JoiningFixture.h"

namespace joining_test {
namespace {

using Methods = Kelm_MySQLFieldMethods;

// Adds a running learning service to the fixture, so that accounts, sessions and tickets come from
// real requests instead of Ticket.
class JoiningServiceTest : public JoiningTest {
protected:
    std::unique_ptr<learning::LearningService> service;
    std::filesystem::path folder;

    void SetUp() override {
        JoiningTest::SetUp();
        // Process id and test name keep tests that run side by side out of each other's database.
        folder = std::filesystem::temp_directory_path() /
                 ("joining-service-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an earlier run could be in the way.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        learning::ServiceOptions options;
        options.db = (folder / "service.db").string();
        options.outbox = (folder / "outbox.txt").string();
        options.secret = "joining test secret";
        options.fastPasswordHashing = true;
        // The service must sign with the key whose public half the managers hold, and for the
        // server name the world server accepts. If either differed, every join would be refused.
        options.ticketKey = keys.secretKey;
        options.worldServer = "school";
        auto started = learning::LearningService::Start(options);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a
        // running service.
        ASSERT_TRUE(started) << started.error;
        service = std::move(started.service);
        Kelm_Credentials::SetPhpScriptsLocation(service->BaseUrl());
    }
    void TearDown() override {
        Kelm_Credentials::SetPhpScriptsLocation("");
        // The service goes before its folder, since its database lies in there. The error_code
        // overload keeps a failed removal from throwing.
        service.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Turns a request with a callback into a blocking call by stepping frames until the reply is
    // in. The optional tells an empty reply from none at all; a missing one is recorded as a
    // failure after 2000 frames.
    std::string Call(const std::function<void(Kelm_ResultCallback)>& start) {
        std::optional<std::string> reply;
        start([&](const std::string& text) { reply = text; });
        EXPECT_TRUE(Run([&] { return reply.has_value(); }, 2000));
        return reply.value_or("");
    }
    // Registers a parent account and signs it in; the account id.
    int32_t SignUp(const std::string& username, const std::string& password) {
        // The form is shared with the requests, and its fields are filled in between the download
        // and the registration.
        auto form = std::make_shared<Kelm_AccountInfo>();
        Call([&](auto cb) { Methods::TryToDownloadRegistrationForm(form, cb); });
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"username", username}, {"password", password}, {"email", username + "@example.com"},
                 {"country", "Chad"}, {"students", "1"}, {"student1", "Kim"}})
            EXPECT_TRUE(Methods::SetFieldValue(*form, name, value)) << name;
        EXPECT_EQ(Call([&](auto cb) { Methods::TryToRegister(form, cb); }), "New account registered successfully!");
        // The reply is either the account id as text or an error message, hence the check before
        // it is read as a number.
        const std::string id = Call([&](auto cb) { Methods::TryToLogin(username, password, cb); });
        EXPECT_FALSE(Kelm_ErrorHandling::IsAnError(id)) << id;
        return std::stoi(id);
    }
};

TEST_F(JoiningServiceTest, AJoinAfterTheLoginCarriesTheServicesTicketAndItsName) {
    CustomNetManager& server = Server();
    const int32_t id = SignUp("ann", "pass phrase");
    CustomNetManager& ann = Manager("Ann's tablet");
    ann.data = std::make_shared<Tovak::Quadrel::AvatarData>("AvatarData");
    ann.data->data.avatarCode = "1,2,3,4,5";
    ann.SetIp("127.0.0.1");
    ann.port = server.server()->Port();
    Step();
    // Hidden by hand, so that the login's success is what brings it back.
    ann.uiPanel->Activate(false);

    // The login canvas's success: the panel comes back and greets the user once the record is in.
    Kelm_CanvasUI::OnLoginSuccess.Invoke(id);
    EXPECT_TRUE(ann.uiPanel->IsActive());
    // The name has to be fetched from the service first, so unlike the panel it is waited for.
    ASSERT_TRUE(Run([&] { return ann.userNameWelcome->text() == "Welcome: ann"; }, 2000)) << ann.userNameWelcome->text();

    ann.clientButton->clicked.Invoke();
    EXPECT_TRUE(ann.loadingScreen->IsActive());
    engine::net::Link* link = nullptr;
    // The condition also stores the link, which the checks below go on using. The player follows
    // the link by about a second.
    ASSERT_TRUE(Run([&] { return (link = LinkOf(server, "ann")) && link->Player(); }, 2000));
    EXPECT_EQ(link->AccountId(), id);
    auto* handler = link->Player()->Find<PlayerHandler>();
    EXPECT_EQ(handler->username, "ann");
    EXPECT_EQ(handler->avatarCode, "1,2,3,4,5");
    ASSERT_TRUE(Run([&] { return !ann.loadingScreen->IsActive(); }));
    // Each join asks for a fresh ticket: a ticket is accepted once.
    ann.LeaveRoom();
    // Until the server has dropped the old link, LinkOf could return that one for the second join.
    ASSERT_TRUE(Run([&] { return server.server()->LinkCount() == 0; }));
    ann.JoinHost();
    ASSERT_TRUE(Run([&] { return LinkOf(server, "ann") && LocalPlayer(ann); }, 2000));
}

TEST_F(JoiningServiceTest, ARefusedTicketOrJoinDropsTheLoadingScreenAndBringsThePanelBack) {
    CustomNetManager& server = Server();
    const int32_t signedIn = SignUp("ann", "pass phrase");
    // An account whose session this device does not hold (ids are not handed out in sequence,
    // so the one after Ann's is nobody's this device signed in to).
    const int32_t stranger = signedIn + 1;
    // Account 0 leaves the service out of it, and the preset ticket is used as it stands. The
    // third ticket has the right key and a current time, so the server name alone is wrong.
    const struct {
        const char* what;
        int32_t account;
        std::string presetTicket;
    } cases[] = {
        {"the service refuses a ticket without the account's session", stranger, ""},
        {"no ticket at all", 0, ""},
        {"a ticket for another server", 0, Ticket("ann", 1, "school-east")},
    };
    // The cases share one server, so a refusal must also leave it able to deal with the next
    // client.
    for (const auto& c : cases) {
        CustomNetManager& ann = Manager(std::string("Tablet: ") + c.what);
        ann.SetIp("127.0.0.1");
        ann.port = server.server()->Port();
        ann.ticketAccountId = c.account;
        ann.ticket = c.presetTicket;
        Step();
        ann.JoinHost();
        EXPECT_TRUE(ann.loadingScreen->IsActive()) << c.what;
        EXPECT_TRUE(Run([&] { return !ann.loadingScreen->IsActive() && ann.uiPanel->IsActive(); }, 2000)) << c.what;
        // The transport goes at the poll after the refusal.
        EXPECT_TRUE(Run([&] { return !ann.isConnected(); }, 20)) << c.what;
        // A refused client must not get a player, and no other client is connected that could
        // account for one.
        EXPECT_EQ(server.server()->ObjectCount(), 0u) << c.what;
    }
}

}  // namespace
}  // namespace joining_test

namespace joining_test {
namespace {

TEST_F(JoiningServiceTest, DirectToTheSchoolsServerJoinsByItselfOnceTheUserIsKnown) {
    CustomNetManager& server = Server();
    const int32_t id = SignUp("ann", "pass phrase");
    // The school's world server is a setting of the device.
    engine::Settings::SetString("world_server_address", "127.0.0.1");
    CustomNetManager& ann = Manager("Ann's tablet");
    // The address is already there before the first frame, so the setting has to be stored before
    // the manager is created.
    EXPECT_EQ(ann.awsAddress, "127.0.0.1");
    ann.directToAWS = true;
    ann.port = server.server()->Port();
    Step();
    // With directToAWS the first frame hides the panel, and the join below has to come without any
    // button.
    EXPECT_FALSE(ann.uiPanel->IsActive());
    Kelm_CanvasUI::OnLoginSuccess.Invoke(id);
    ASSERT_TRUE(Run([&] { return LocalPlayer(ann) && !ann.loadingScreen->IsActive(); }, 2000));
    // The test never called SetIp; the manager copied awsAddress itself.
    EXPECT_EQ(ann.address, "127.0.0.1");
    EXPECT_FALSE(ann.uiPanel->IsActive());
    EXPECT_EQ(LinkOf(server, "ann")->AccountId(), id);
    // Leaving does not bring the panel back.
    ann.LeaveRoom();
    EXPECT_FALSE(ann.uiPanel->IsActive());
    // The setting is stored outside the manager, so the test removes what it put there.
    engine::Settings::DeleteKey("world_server_address");
}

}  // namespace
}  // namespace joining_test
