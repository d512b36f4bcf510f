// school-client account … against the reference service, as a separate process.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ServiceFixture.h"
#include "tests/support/RunCommand.h"

namespace accounts_test {
namespace {

// A status of -1 means no run has filled this in yet, so it cannot pass for the 0, 1 or 2 the
// tests expect.
struct Ran {
    int status = -1;
    std::string out;
    nlohmann::json json;  // the one line of --json output, when there is one
};

using engine::test::ShellQuoted;

class AccountCommandLineTest : public ServiceTest {
protected:
    // Each call starts a new client process, so only the service and the data folder carry state
    // from one call to the next. The environment text goes into the shell line unquoted, so
    // callers quote its value themselves.
    Ran Client(const std::vector<std::string>& args, bool withService = true, const std::string& environment = "",
               const std::string& dataFolder = "client") {
        // The -u drops an address inherited from the machine running the tests; an assignment
        // placed after it sets the variable again for this run alone.
        std::string line = "env -u SCHOOL_SERVICE_URL " + environment + " " + ShellQuoted(SCHOOL_CLIENT) + " --data " +
                           ShellQuoted((serviceDir_ / dataFolder).string());
        if (withService) line += " --service " + ShellQuoted(service_->BaseUrl());
        for (const auto& arg : args) line += " " + ShellQuoted(arg);
        const engine::test::Ran run = engine::test::RunCommand(line);
        // With exceptions off, plain text or empty output parses to a discarded value instead of
        // throwing, so runs without --json can use this helper too.
        return {run.status, run.out, nlohmann::json::parse(run.out, nullptr, false)};
    }
    // The first entry with the name wins, and the two marker strings tell an absent field from one
    // that carries no value.
    static std::string Field(const nlohmann::json& fields, const std::string& name) {
        for (const auto& field : fields) {
            if (field.value("name", "") == name) return field.value("value", "<no value>");
        }
        return "<missing>";
    }
};

TEST_F(AccountCommandLineTest, RunsEveryAccountCommand) {
    Ran ran = Client({"account", "register", "username=ann", "password=pw", "email=ann@example.com", "country=Chad",
                      "student1=Zoë Li", "--json"});
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_EQ(ran.json, (nlohmann::json{{"callback", "New account registered successfully!"}, {"error", false}}));
    // Bob's Peru is what the similar query further down matches.
    Client({"account", "register", "username=bob", "password=pw", "email=bob@example.com", "country=Peru"});

    ran = Client({"account", "login", "ann", "pw", "--json"});
    EXPECT_EQ(ran.status, 0);
    const std::string id = ran.json.value("callback", "");
    ASSERT_FALSE(id.empty()) << ran.out;
    ran = Client({"account", "login", "ann", "wrong", "--json"});
    // Status 1 is a refusal by the service; a wrong command line gives 2.
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.json, (nlohmann::json{{"callback", "Error: Invalid Username / Password"}, {"error", true}}));

    ran = Client({"account", "form", "--json"});
    EXPECT_EQ(ran.status, 0);
    ASSERT_TRUE(ran.json.contains("fields")) << ran.out;
    // The form's order matters here: username must be the second entry.
    const auto username = ran.json["fields"][1];
    EXPECT_EQ(username, (nlohmann::json{{"name", "username"}, {"value", ""}, {"type", "Varchar"},
                                        {"mustBeUnique", true}, {"isRequired", true}}));

    // Only two fields are sent; student1 is left out and must survive, which the download below
    // checks. The space in the password also shows that one argument stays one argument.
    ran = Client({"account", "upload", id, "country=Peru", "password=new pw", "--json"});
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_EQ(ran.json["callback"], "Account Info uploaded successfully for user with id " + id);
    EXPECT_EQ(Client({"account", "login", "ann", "new pw", "--json"}).json["callback"], id);

    ran = Client({"account", "download", id, "--json"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(Field(ran.json["fields"], "country"), "Peru");
    EXPECT_EQ(Field(ran.json["fields"], "student1"), "Zoë Li");

    ran = Client({"account", "similar", id, "country", "username", "--json"});
    EXPECT_EQ(ran.status, 0) << ran.out;
    // Ann registered with Chad and matches Bob only because the upload moved her to Peru. The
    // array comparison also fixes the order.
    EXPECT_EQ(ran.json["similar"], (nlohmann::json{"ann", "bob"}));

    ran = Client({"account", "recover", "ann@example.com"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "Emailed password reset link!\n");
    ran = Client({"account", "download", id});
    EXPECT_EQ(ran.status, 0);
    // The download prints the fields as well as this line, so the text is searched rather than
    // compared whole.
    EXPECT_NE(ran.out.find("Account Info downloaded successfully for user with id " + id + "\n"), std::string::npos);
    EXPECT_NE(ran.out.find("country"), std::string::npos);
}

TEST_F(AccountCommandLineTest, WrongUsageAndAnEmptyServiceAddress) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"account"}, {"account", "frobnicate"}, {"account", "login", "ann"}, {"account", "download", "x"},
             {"account", "upload", "1"}, {"account", "register"}, {"account", "similar", "1", "country"}, {"account", "form", "extra"}}) {
        // Client passes a working address here, so status 2 comes from the arguments alone.
        EXPECT_EQ(Client(args).status, 2) << args.back();
    }
    Client({"account", "register", "username=ann", "password=pw", "email=ann@example.com"});
    const std::string id = Client({"account", "login", "ann", "pw", "--json"}).json.value("callback", "");
    // The id is real, so the unknown field name is the only thing wrong.
    EXPECT_EQ(Client({"account", "upload", id, "nosuchfield=1"}).status, 2);
    EXPECT_EQ(Client({"account", "register", "nosuchfield=1"}).status, 2);

    // No address is a wrong command line, as for the board commands: nothing is sent.
    Ran ran = Client({"--service", "", "account", "login", "ann", "pw", "--json"}, false);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
}

TEST_F(AccountCommandLineTest, TheServiceAddressComesFromTheEnvironmentElseTheSettings) {
    Client({"account", "register", "username=ann", "password=pw", "email=ann@example.com"});

    const std::string fromEnvironment = "SCHOOL_SERVICE_URL=" + ShellQuoted(service_->BaseUrl());
    // Nothing has stored settings in the fresh folder, so the variable is the only source of the
    // address.
    Ran ran = Client({"account", "login", "ann", "pw", "--json"}, false, fromEnvironment, "fresh");
    EXPECT_EQ(ran.status, 0) << ran.out;

    const auto settingsFolder = serviceDir_ / "configured";
    std::filesystem::create_directories(settingsFolder);
    // The test process writes the settings the client will read, so its own data path must point
    // at that folder before the reload and the save.
    engine::AppFolders::SetPersistentDataPath(settingsFolder.string());
    engine::Settings::Reload();
    engine::Settings::SetString("service_url", service_->BaseUrl());
    // The client is another process and sees only what has reached the disk.
    ASSERT_TRUE(engine::Settings::Save().ok());
    ran = Client({"account", "login", "ann", "pw", "--json"}, false, "", "configured");
    EXPECT_EQ(ran.status, 0) << ran.out;
    // The environment wins over the settings.
    ran = Client({"account", "login", "ann", "pw", "--json"}, false, "SCHOOL_SERVICE_URL=http://127.0.0.1:1/",
                 "configured");
    // The saved address works, so a failed connection proves the variable was used.
    EXPECT_EQ(ran.json.value("callback", ""), "Error: Could not connect. Please try again later!");
    // An empty variable configures nothing.
    ran = Client({"account", "login", "ann", "pw", "--json"}, false, "SCHOOL_SERVICE_URL=", "configured");
    EXPECT_EQ(ran.status, 0) << ran.out;
}

}  // namespace
}  // namespace accounts_test
