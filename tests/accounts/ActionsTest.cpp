// The account state actions inside real state machines against the reference service (and a
// scripted server for what the service would never send or for what it is told).
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ServiceFixture.h"
#include "accounts/AccountActions.h"
#include "accounts/AccountInfoContainer.h"
#include "accounts/DownloadAccountInfoAction.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/fsm/ActionRegistry.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "progress/LeaderboardController.h"
#include "social/UpdateRefererCount.h"
#include "tests/support/LoopbackServer.h"

namespace accounts_test {
namespace {

using engine::fsm::GraphBuilder;
using engine::fsm::StateMachine;
using engine::fsm::Var;
using Methods = Kelm_MySQLFieldMethods;
using pellowen::Action::AccountInfoContainer;
using pellowen::Action::DownloadAccountInfoAction;
using Values = std::vector<std::pair<std::string, std::string>>;

// The run and call helpers turn asynchronous work into plain calls: they start something, step
// frames until the result is there and return it. Tests then compare the machine's variables with
// a fresh download from the service.
class AccountActionsTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        pellowen::Action::RegisterAccountActions();
    }

    // Starts a machine on `graph` and steps until it rests in its state "Done".
    StateMachine& RunToDone(const engine::fsm::Graph& graph, const std::function<void(StateMachine&)>& before = {}) {
        auto object = engine::SceneObject::Create("screen");
        auto& machine = object->Add<StateMachine>();
        const auto used = machine.Use(graph);
        EXPECT_TRUE(used.ok()) << used.error();
        // The graph's variables exist once Use has taken it, and no frame has been stepped yet, so
        // values set here are in place when the first state's action reads them.
        if (before) before(machine);
        StepUntil([&] { return machine.ActiveStateName() == "Done"; });
        Frames(1);
        return machine;
    }
    // One state with one action; "Done" once it finishes.
    StateMachine& RunAction(GraphBuilder graph, const std::string& type, engine::fsm::FieldSettings fields,
                            const std::function<void(StateMachine&)>& before = {}) {
        // The builder arrives by value, so these states are added to a copy. The sign-in test
        // relies on this when it passes the same variables to run after run.
        graph.State("Act").Action(type, fields).On("FINISHED", "Done").State("Done").Start("Act");
        return RunToDone(graph.Build(), before);
    }

    // Makes a callback operation behave like a blocking call: the reply is collected while frames
    // are stepped, and the first text is returned. After a timeout the failure is already recorded
    // and the result is an empty string.
    std::string Call(const std::function<void(Kelm_ResultCallback)>& start) {
        Replies replies;
        start(replies.Callback());
        StepUntil([&] { return replies.Arrived(); });
        return replies.texts.empty() ? std::string() : replies.texts.front();
    }

    // An account registered through the service's form, with some values changed after.
    int32_t Account(const std::string& username, const Values& changes = {}) {
        auto form = std::make_shared<Kelm_AccountInfo>();
        Call([&](auto cb) { Methods::TryToDownloadRegistrationForm(form, cb); });
        for (const auto& [name, value] : Values{{"username", username}, {"password", "pw"},
                                                 {"email", username + "@example.com"}, {"students", "1"}}) {
            Methods::SetFieldValue(*form, name, value);
        }
        EXPECT_EQ(Call([&](auto cb) { Methods::TryToRegister(form, cb); }), "New account registered successfully!");
        // A successful login replies with the account id in decimal. An error text would make stoi
        // throw, which ends the test instead of letting it go on with a wrong id.
        const int32_t id = std::stoi(Call([&](auto cb) { Methods::TryToLogin(username, "pw", cb); }));
        if (!changes.empty()) {
            // Changes are made on a fresh download and uploaded, so they reach the service without
            // passing through the RegisterAccount action and its defaults. That is how tests store
            // an empty device or a count at the int32 limit.
            auto record = Stored(id);
            for (const auto& [name, value] : changes) EXPECT_TRUE(Methods::SetFieldValue(*record, name, value)) << name;
            EXPECT_FALSE(Kelm_ErrorHandling::IsAnError(Call([&](auto cb) { Methods::TryToUpload(record, id, cb); })));
        }
        return id;
    }

    // The record the service holds now.
    std::shared_ptr<Kelm_AccountInfo> Stored(int32_t id) {
        auto record = std::make_shared<Kelm_AccountInfo>();
        EXPECT_FALSE(Kelm_ErrorHandling::IsAnError(Call([&](auto cb) { Methods::TryToDownload(record, id, cb); })));
        return record;
    }

    static std::shared_ptr<Kelm_AccountInfo> RecordIn(const StateMachine& machine, const std::string& variable) {
        // Null comes back for a missing variable, for one without an object and for an object of
        // another type, since the cast then yields null.
        const auto object = machine.Variables().GetObject(variable);
        const auto container = object ? std::dynamic_pointer_cast<AccountInfoContainer>(*object) : nullptr;
        return container ? container->info : nullptr;
    }

    static std::string Text(const StateMachine& machine, const std::string& name) {
        return machine.Variables().GetText(name).value_or("<missing>");
    }
    static bool Flag(const StateMachine& machine, const std::string& name) {
        // A missing flag reads as false. A check for false therefore says more when the variable
        // started as true, as several graphs below do with their error flags.
        return machine.Variables().GetBool(name).value_or(false);
    }
};

GraphBuilder DownloadVariables() {
    GraphBuilder graph("download");
    // isError starts as true so that a successful download has to clear it; tests that expect an
    // error set it to false first.
    graph.Int("accountId").Object("record").Bool("isError", true);
    for (const char* name : {"accountId_string", "country", "email", "username", "device", "studentsString",
                             "marketingString", "refererString"}) {
        graph.Text(name);
    }
    for (int n = 1; n <= 5; ++n) {
        // The names start as "before" so that a test can tell a name the download left alone from
        // one it wrote.
        graph.Text("studentName" + std::to_string(n), "before").Text("avatar" + std::to_string(n));
        graph.Bool("studentActive" + std::to_string(n));
    }
    graph.Int("students").Int("referer").Bool("marketing");
    return graph;
}

// Every variable of DownloadVariables bound to the action field of the same name.
#define DOWNLOAD_FIELDS                                                                                         \
    {"accountId", Var("accountId")}, {"accountInfo", Var("record")}, {"isError", Var("isError")},               \
        {"accountId_string", Var("accountId_string")}, {"country", Var("country")}, {"email", Var("email")},    \
        {"username", Var("username")}, {"device", Var("device")}, {"studentsString", Var("studentsString")},    \
        {"marketingString", Var("marketingString")}, {"refererString", Var("refererString")},                  \
        {"students", Var("students")}, {"referer", Var("referer")}, {"marketing", Var("marketing")},            \
        {"studentName1", Var("studentName1")}, {"studentName2", Var("studentName2")},                           \
        {"studentName3", Var("studentName3")}, {"studentName4", Var("studentName4")},                           \
        {"studentName5", Var("studentName5")}, {"avatar1", Var("avatar1")}, {"avatar2", Var("avatar2")},        \
        {"avatar3", Var("avatar3")}, {"avatar4", Var("avatar4")}, {"avatar5", Var("avatar5")},                  \
        {"studentActive1", Var("studentActive1")}, {"studentActive2", Var("studentActive2")},                   \
        {"studentActive3", Var("studentActive3")}, {"studentActive4", Var("studentActive4")},                   \
        {"studentActive5", Var("studentActive5")}

// Walks a new user through four states: get the form, register with it, log in, download. The
// machine's variables carry the results along: "form" goes from the first action to the second,
// and the accountId written by the login is what the download reads.
TEST_F(AccountActionsTest, SignUpFillsTheFormWithTheParentDefaultsThenLogsInAndDownloads) {
    // No field of RegisterAccount below carries a referral count, so the "4" expected in the
    // stored record has to come from this shared counter. The download then writes the stored
    // value back to it.
    UpdateRefererCount::refererCount = 4;
    GraphBuilder graph = DownloadVariables();
    // Both error flags start as true and must be cleared. The password holds a letter outside
    // ASCII, so registration and login have to encode it alike for the login to succeed.
    graph.Object("form").Bool("formError", true).Text("message").Bool("isSuccess").Text("loginMessage")
        .Bool("loginError", true).Text("password", "pässword");
    graph.State("Form")
        .Action("DownloadRegistrationFormAction", {{"accountInfo", Var("form")}, {"isError", Var("formError")}})
        .On("FINISHED", "Register")
        .State("Register")
        .Action("RegisterAccount", {{"accountInfo", Var("form")}, {"username", "ann"}, {"email", Var("email")},
                                    {"password", Var("password")}, {"country", "Peru"}, {"students", 3},
                                    {"student1", "Kim"}, {"student2", ""}, {"student3", "Lee"}, {"marketing", true},
                                    {"device", ""}, {"message", Var("message")}, {"isSuccess", Var("isSuccess")}})
        .On("FINISHED", "Login")
        .State("Login")
        .Action("LoginAction", {{"email", Var("email")}, {"password", Var("password")},
                                {"message", Var("loginMessage")}, {"accountId", Var("accountId")},
                                {"isError", Var("loginError")}})
        .On("FINISHED", "Download")
        .State("Download")
        .Action("DownloadAccountInfoAction", {DOWNLOAD_FIELDS})
        .On("FINISHED", "Done")
        .State("Done")
        .Start("Form");
    StateMachine& machine =
        RunToDone(graph.Build(), [](StateMachine& m) { m.Variables().SetText("email", "ann@example.com"); });

    EXPECT_FALSE(Flag(machine, "formError"));
    EXPECT_TRUE(Flag(machine, "isSuccess"));
    EXPECT_EQ(Text(machine, "message"), "New account registered successfully!");
    EXPECT_FALSE(Flag(machine, "loginError"));
    const int32_t id = machine.Variables().GetInt("accountId").value_or(0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(Text(machine, "loginMessage"), std::to_string(id));

    // What the service stored: the parent account defaults.
    const auto stored = Stored(id);
    // Texts left empty at registration are stored as a single blank, as with device and student2.
    // The active flags follow the count and not the names: with 3 students, flags 1 to 3 are "1"
    // although student2 has no name, and 4 and 5 are "0".
    const Values expected = {{"username", "ann"}, {"email", "ann@example.com"}, {"country", "Peru"},
                             {"students", "3"}, {"marketing", "1"}, {"referer", "4"}, {"device", " "},
                             {"student1", "Kim"}, {"student2", " "}, {"student3", "Lee"}, {"student4", " "},
                             {"avatar1", "0,0,0,0,0"}, {"avatar5", "0,0,0,0,0"}, {"studentActive1", "1"},
                             {"studentActive2", "1"}, {"studentActive3", "1"}, {"studentActive4", "0"},
                             {"studentActive5", "0"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(Methods::GetFieldValue(*stored, name), value) << name;

    // The download's outputs and its shared holders: one record behind all of them.
    EXPECT_FALSE(Flag(machine, "isError"));
    // The download passes a single blank on as a value, so studentName2 changes from "before" to "
    // " and the device stays " ". Marketing is stored as "1" and comes out as the text "True".
    const Values outputs = {{"accountId_string", std::to_string(id)}, {"username", "ann"},
                            {"email", "ann@example.com"}, {"country", "Peru"}, {"device", " "},
                            {"studentsString", "3"}, {"marketingString", "True"}, {"refererString", "4"},
                            {"studentName1", "Kim"}, {"studentName2", " "}, {"studentName3", "Lee"},
                            {"avatar1", "0,0,0,0,0"}, {"avatar4", "0,0,0,0,0"}};
    for (const auto& [name, value] : outputs) EXPECT_EQ(Text(machine, name), value) << name;
    EXPECT_EQ(machine.Variables().GetInt("students"), 3);
    EXPECT_EQ(machine.Variables().GetInt("referer"), 4);
    EXPECT_TRUE(Flag(machine, "marketing"));
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(Flag(machine, "studentActive" + std::to_string(n)), n <= 3) << n;
    const auto record = RecordIn(machine, "record");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record, DownloadAccountInfoAction::AccountInfo);
    EXPECT_EQ(DownloadAccountInfoAction::AccountIdInt, id);
    EXPECT_EQ(UpdateRefererCount::refererCount, 4);
    Methods::SetFieldValue(*DownloadAccountInfoAction::AccountInfo, "country", "Chad");
    EXPECT_EQ(Methods::GetFieldValue(*record, "country"), "Chad");
}

// A download adjusts two things in what the service sends: more active profiles than the account
// has students, and an empty device. Empty names, by contrast, leave the machine's variable as it
// was.
TEST_F(AccountActionsTest, DownloadClampsActiveFlagsAndFillsInTheDevice) {
    struct Case {
        Values stored;
        std::vector<bool> active;
    };
    // Active flags are counted from the first profile on, and the expected limit is the student
    // count but at least one. With 2 students and five flags set, 1 and 2 stay. With flags 1 and 3
    // set there are just two, so 3 stays although it is beyond position 2. With 0 students, flag 1
    // still stays.
    const std::vector<Case> cases = {
        {{{"students", "2"}, {"studentActive1", "1"}, {"studentActive2", "1"}, {"studentActive3", "1"},
          {"studentActive4", "1"}, {"studentActive5", "1"}},
         {true, true, false, false, false}},
        {{{"students", "2"}, {"studentActive1", "1"}, {"studentActive3", "1"}}, {true, false, true, false, false}},
        {{{"students", "0"}, {"studentActive1", "1"}, {"studentActive2", "1"}}, {true, false, false, false, false}},
    };
    for (const auto& c : cases) {
        Values changes = c.stored;
        changes.insert(changes.end(), {{"device", ""}, {"student1", "Kim"}, {"student3", ""}, {"avatar2", "1,2,3,4,5"}});
        const int32_t id = Account("user" + std::to_string(&c - cases.data()), changes);
        StateMachine& machine = RunAction(DownloadVariables(), "DownloadAccountInfoAction", {DOWNLOAD_FIELDS},
                                          [&](StateMachine& m) { m.Variables().SetInt("accountId", id); });
        EXPECT_FALSE(Flag(machine, "isError"));
        for (int n = 1; n <= 5; ++n) {
            EXPECT_EQ(Flag(machine, "studentActive" + std::to_string(n)), c.active[static_cast<size_t>(n - 1)]) << n;
        }
        EXPECT_EQ(Text(machine, "studentName1"), "Kim");
        EXPECT_EQ(Text(machine, "studentName3"), "before");  // empty in the record: left as it was
        EXPECT_EQ(Text(machine, "avatar2"), "1,2,3,4,5");
        EXPECT_EQ(Text(machine, "avatar3"), "0,0,0,0,0");
        EXPECT_EQ(Text(machine, "device"), "TestDevice");
        // The device name goes into the record as well as the variable, so a later upload of this
        // record carries it to the service.
        EXPECT_EQ(Methods::GetFieldValue(*RecordIn(machine, "record"), "device"), "TestDevice");
    }
}

// Covers two kinds of failure: an id without an account, and a reply whose counts cannot be read.
// In both, the flag turns true and the outputs checked here keep their starting values.
TEST_F(AccountActionsTest, DownloadFailuresSetTheErrorAndLeaveTheOutputs) {
    const int32_t id = Account("ann");
    // Zero and a negative number are no account ids, and id + 100 belongs to nobody, as this test
    // registers one account.
    for (const int32_t accountId : {0, -3, id + 100}) {
        StateMachine& machine = RunAction(DownloadVariables(), "DownloadAccountInfoAction", {DOWNLOAD_FIELDS},
                                          [&](StateMachine& m) {
                                              m.Variables().SetInt("accountId", accountId);
                                              // Set to false because DownloadVariables starts it
                                              // as true, which would let the check below pass
                                              // without the action doing anything.
                                              m.Variables().SetBool("isError", false);
                                          });
        EXPECT_TRUE(Flag(machine, "isError")) << accountId;
        EXPECT_EQ(Text(machine, "username"), "");
        EXPECT_EQ(machine.Variables().GetObject("record").value_or(nullptr), nullptr);
    }
    EXPECT_EQ(DownloadAccountInfoAction::AccountInfo, nullptr);

    // Counts the service never sends unreadable, from a scripted server.
    engine::test::LoopbackServer server;
    const std::string NV(Kelm_Methods::fieldNameValueSeparator), FS(Kelm_Methods::fieldsSeparator);
    // Builds one field as the service sends it: name, value, column type and two flags, joined by
    // the name-value separator. Whole fields are then joined by the other separator.
    auto wire = [&](const std::string& name, const std::string& value) {
        return name + NV + value + NV + "varchar(255)" + NV + "false" + NV + "false";
    };
    Kelm_Credentials::SetPhpScriptsLocation(server.Url("/"));
    // Each pair spoils one count and leaves the other readable: "two" has no digits, and "1x" has
    // a digit followed by something else, so a parser that merely stops at the first bad character
    // would not do.
    for (const auto& [students, referer] : Values{{"two", "1"}, {"2", "1x"}}) {
        server.Reply("POST", "//getaccountinfo.php", 200,
                     wire("username", "ann") + FS + wire("students", students) + FS + wire("referer", referer));
        StateMachine& machine = RunAction(DownloadVariables(), "DownloadAccountInfoAction", {DOWNLOAD_FIELDS},
                                          [&](StateMachine& m) {
                                              m.Variables().SetInt("accountId", 5);
                                              m.Variables().SetBool("isError", false);
                                          });
        EXPECT_TRUE(Flag(machine, "isError")) << students << " " << referer;
        // The reply holds a readable username, yet it is not put out: both counts have to be read
        // before the outputs are written.
        EXPECT_EQ(Text(machine, "username"), "");
    }
}

// The id is a text here, unlike in DownloadVariables, so tests can pass values that are no number.
// Two students are declared but just the first is active. Marketing starts as lowercase "true",
// for which the upload test expects a stored "0".
GraphBuilder UploadVariables() {
    GraphBuilder graph("upload");
    graph.Text("accountId").Object("record").Bool("isError");
    graph.Text("country").Text("email").Text("username").Text("password").Int("students", 2).Text("marketing", "true");
    for (int n = 1; n <= 5; ++n) {
        graph.Text("studentName" + std::to_string(n)).Bool("studentActive" + std::to_string(n), n == 1);
        graph.Text("avatar" + std::to_string(n));
    }
    return graph;
}

#define UPLOAD_FIELDS                                                                                                {"accountId", Var("accountId")}, {"accountInfo", Var("record")}, {"isError", Var("isError")},                        {"country", Var("country")}, {"email", Var("email")}, {"username", Var("username")},                             {"password", Var("password")}, {"students", Var("students")}, {"marketing", Var("marketing")},                   {"studentName1", Var("studentName1")}, {"studentName2", Var("studentName2")},                                    {"studentName3", Var("studentName3")}, {"studentName4", Var("studentName4")},                                    {"studentName5", Var("studentName5")}, {"studentActive1", Var("studentActive1")},                                {"studentActive2", Var("studentActive2")}, {"studentActive3", Var("studentActive3")},                            {"studentActive4", Var("studentActive4")}, {"studentActive5", Var("studentActive5")},                            {"avatar1", Var("avatar1")}, {"avatar2", Var("avatar2")}, {"avatar3", Var("avatar3")},                           {"avatar4", Var("avatar4")}, {"avatar5", Var("avatar5")}

// Uploads edits on top of a downloaded record, then checks the service's copy, the new password
// and the request to the leaderboard server. Country, email and username are left empty and must
// not wipe what the record holds.
TEST_F(AccountActionsTest, UploadWritesTheEditsAndRefreshesTheLeaderboardCopies) {
    engine::test::LoopbackServer board;
    // The leaderboard has its own server and has to be set up before the upload, because the
    // refresh that follows a successful upload is sent there.
    pellowen::LeaderboardController::Setup("board secret", board.Url("/"));
    board.Reply("GET", "//update.php", 200, "");

    const int32_t id = Account("ann", {{"device", ""}, {"country", "Peru"}});
    // Download first, as the account screen does: the record then goes back with "TestDevice".
    StateMachine& downloaded = RunAction(DownloadVariables(), "DownloadAccountInfoAction", {DOWNLOAD_FIELDS},
                                         [&](StateMachine& m) { m.Variables().SetInt("accountId", id); });
    const auto container = downloaded.Variables().GetObject("record").value_or(nullptr);
    ASSERT_NE(container, nullptr);

    StateMachine& machine = RunAction(UploadVariables(), "UploadAccountInfoAction", {UPLOAD_FIELDS}, [&](StateMachine& m) {
        m.Variables().SetText("accountId", std::to_string(id));
        m.Variables().SetObject("record", container);
        m.Variables().SetText("password", "new secret");
        m.Variables().SetText("studentName1", "Kim");
        m.Variables().SetText("avatar1", "1,2,0,4,1");
    });
    EXPECT_FALSE(Flag(machine, "isError"));
    const auto stored = Stored(id);
    // An empty student name is stored as a blank, while an empty country keeps "Peru".
    // studentActive2 is "0" even with 2 students, since the upload takes the flags from the
    // variables and not from the count.
    const Values expected = {{"username", "ann"}, {"country", "Peru"}, {"email", "ann@example.com"},
                             {"students", "2"}, {"marketing", "0"}, {"device", "TestDevice"},
                             {"student1", "Kim"}, {"student2", " "}, {"avatar1", "1,2,0,4,1"},
                             {"avatar2", "0,0,0,0,0"}, {"studentActive1", "1"}, {"studentActive2", "0"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(Methods::GetFieldValue(*stored, name), value) << name;
    EXPECT_EQ(Call([](auto cb) { Methods::TryToLogin("ann", "new secret", cb); }), std::to_string(id));
    for (const auto& line : log_.Lines()) EXPECT_EQ(line.text.find("new secret"), std::string::npos) << line.text;
    EXPECT_TRUE(log_.Contains("==== Update Account Start ===="));

    // The refresh runs on after the action has finished.
    StepUntil([&] { return board.RequestCount() == 1; });
    ASSERT_EQ(board.RequestCount(), 1u);
    EXPECT_EQ(board.Requests().at(0).target, "//update.php?user=" + std::to_string(id));
}

// Each case spoils one input of an upload that would otherwise work. The action still has to
// finish, with the error flag set, the record unchanged and no request to the leaderboard.
TEST_F(AccountActionsTest, UploadWithoutUsableInputsSetsTheErrorAndSendsNothing) {
    engine::test::LoopbackServer board;
    pellowen::LeaderboardController::Setup("board secret", board.Url("/"));
    const int32_t id = Account("ann");
    auto record = Stored(id);
    const auto before = *Kelm_Methods::AccInfoToString(*record, false);
    auto container = AccountInfoContainer::GetInstance(record);
    auto noCustomInfo = AccountInfoContainer::GetInstance(std::make_shared<Kelm_AccountInfo>());
    noCustomInfo->info->fields = {Kelm_MySQLField("username", "x", Kelm_MySQLFieldType::Varchar, false, false, "")};
    struct Case {
        std::string accountId;
        engine::fsm::ObjectPtr object;
        bool recordUntouched;
    };
    const std::vector<Case> cases = {
        {std::to_string(id), nullptr, true},
        {std::to_string(id), std::make_shared<engine::DataObject>("not a container"), true},
        {"", container, true},
        {"12x", container, true},
        {std::to_string(id), noCustomInfo, false},  // the upload itself refuses: no "custominfo"
    };
    for (const auto& c : cases) {
        StateMachine& machine = RunAction(UploadVariables(), "UploadAccountInfoAction", {UPLOAD_FIELDS}, [&](StateMachine& m) {
            m.Variables().SetText("accountId", c.accountId);
            m.Variables().SetObject("record", c.object);
            // The country is a valid edit. It would show up in the record if the action wrote its
            // inputs before it had checked the id.
            m.Variables().SetText("country", "Chad");
        });
        EXPECT_TRUE(Flag(machine, "isError")) << c.accountId;
    }
    EXPECT_EQ(*Kelm_Methods::AccInfoToString(*record, false), before);
    EXPECT_EQ(Methods::GetFieldValue(*noCustomInfo->info, "username"), "x");
    // The refresh after an upload runs on after the action finishes, so a few more frames give a
    // wrongly started one a chance to send its request.
    Frames(5);
    EXPECT_EQ(board.RequestCount(), 0u);

    // An unset container or id variable is an error as well.
    StateMachine& unset = RunAction(GraphBuilder("unset").Bool("isError"), "UploadAccountInfoAction",
                                    {{"isError", Var("isError")}});
    EXPECT_TRUE(Flag(unset, "isError"));
}

// Both actions change one field of the shared record and upload it. The referral count is followed
// through three places: the output variable, the static counter and the text the service stores.
TEST_F(AccountActionsTest, AvatarAndReferralUpdatesUploadTheSharedRecord) {
    const int32_t id = Account("ann", {{"referer", "6"}});
    StateMachine& downloaded = RunAction(DownloadVariables(), "DownloadAccountInfoAction", {DOWNLOAD_FIELDS},
                                         [&](StateMachine& m) { m.Variables().SetInt("accountId", id); });
    const auto container = downloaded.Variables().GetObject("record").value_or(nullptr);
    EXPECT_EQ(UpdateRefererCount::refererCount, 6);

    auto avatar = [&](const std::string& accountId, const std::string& student, const std::string& code) {
        return Flag(RunAction(GraphBuilder("avatar").Object("record").Bool("isError"), "UpdateAvatarAction",
                              {{"accountId", accountId}, {"accountInfo", Var("record")}, {"student", student},
                               {"avatar", code}, {"isError", Var("isError")}},
                              [&](StateMachine& m) {
                                  m.Variables().SetObject("record", container);
                              }),
                    "isError");
    };
    EXPECT_FALSE(avatar(std::to_string(id), "3", "1,2,0,4,1"));
    auto stored = Stored(id);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(Methods::GetFieldValue(*stored, "avatar" + std::to_string(n)), n == 3 ? "1,2,0,4,1" : "0,0,0,0,0");
    }
    // One input is spoilt per row: no id, no student, no avatar code, and an id that is not a
    // number. The stored avatar3 must still be the one from the good run.
    for (const auto& [accountId, student, code] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"", "3", "1,1,1,1,1"}, {std::to_string(id), "", "1,1,1,1,1"}, {std::to_string(id), "3", ""},
             {"x", "3", "1,1,1,1,1"}}) {
        EXPECT_TRUE(avatar(accountId, student, code)) << accountId << "/" << student << "/" << code;
    }
    EXPECT_EQ(Methods::GetFieldValue(*Stored(id), "avatar3"), "1,2,0,4,1");

    // The counter stands at 6, so the first run must give 7 and the second 8. The second run
    // starts from the counter the first one raised, and its log lines are the "old" 7 and "new" 8
    // checked below.
    for (const int32_t expected : {7, 8}) {
        StateMachine& machine = RunAction(GraphBuilder("referral").Object("record").Int("referer").Bool("isError", true),
                                          "UpdateRefererAction",
                                          {{"accountId", std::to_string(id)}, {"accountInfo", Var("record")},
                                           {"referer", Var("referer")}, {"isError", Var("isError")}},
                                          [&](StateMachine& m) { m.Variables().SetObject("record", container); });
        EXPECT_FALSE(Flag(machine, "isError"));
        EXPECT_EQ(machine.Variables().GetInt("referer"), expected);
        EXPECT_EQ(UpdateRefererCount::refererCount, expected);
        EXPECT_EQ(Methods::GetFieldValue(*Stored(id), "referer"), std::to_string(expected));
    }
    EXPECT_TRUE(log_.Contains("old RefererValue:7"));
    EXPECT_TRUE(log_.Contains("new RefererValue:8"));
    // The id "eight" cannot be parsed. The counter staying at 8 shows that a refused update does
    // not count a referral.
    StateMachine& refused = RunAction(GraphBuilder("referral").Object("record").Bool("isError"), "UpdateRefererAction",
                                      {{"accountId", "eight"}, {"accountInfo", Var("record")}, {"isError", Var("isError")}},
                                      [&](StateMachine& m) { m.Variables().SetObject("record", container); });
    EXPECT_TRUE(Flag(refused, "isError"));
    EXPECT_EQ(UpdateRefererCount::refererCount, 8);
}

// At 2147483647 one more referral would overflow a signed 32-bit integer, which is undefined in
// C++. The count stays where it is, and the update still reports success.
TEST_F(AccountActionsTest, TheReferralCountStopsAtTheLargestInt32) {
    const std::string largest = std::to_string(std::numeric_limits<int32_t>::max());
    const int32_t id = Account("ann", {{"referer", largest}});
    StateMachine& downloaded = RunAction(DownloadVariables(), "DownloadAccountInfoAction", {DOWNLOAD_FIELDS},
                                         [&](StateMachine& m) { m.Variables().SetInt("accountId", id); });
    const auto container = downloaded.Variables().GetObject("record").value_or(nullptr);
    ASSERT_EQ(UpdateRefererCount::refererCount, std::numeric_limits<int32_t>::max());
    StateMachine& machine = RunAction(GraphBuilder("referral").Object("record").Int("referer").Bool("isError", true),
                                      "UpdateRefererAction",
                                      {{"accountId", std::to_string(id)}, {"accountInfo", Var("record")},
                                       {"referer", Var("referer")}, {"isError", Var("isError")}},
                                      [&](StateMachine& m) { m.Variables().SetObject("record", container); });
    EXPECT_FALSE(Flag(machine, "isError"));
    EXPECT_EQ(machine.Variables().GetInt("referer"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Methods::GetFieldValue(*Stored(id), "referer"), largest);
}

// Three actions are tried with wrong, good and missing inputs. A wrong input is reported in the
// variables, while a missing text lets the action finish with the variables as they were.
TEST_F(AccountActionsTest, SignInActionsReportTheirRepliesAndSkipMissingInputs) {
    Account("ann");
    GraphBuilder vars("sign-in");
    // Starting values that can be recognised: "old", 5 and the two true flags show in the checks
    // below whether a skipped action wrote nothing.
    vars.Text("message", "old").Int("accountId", 5).Bool("isError", true).Bool("isSuccess", true).Object("form");
    auto login = [&](const std::string& email, const std::string& password) {
        // A pointer is returned so that one variable can move from machine to machine; a reference
        // could not be pointed at the next one.
        return &RunAction(vars, "LoginAction",
                          {{"email", email}, {"password", password}, {"message", Var("message")},
                           {"accountId", Var("accountId")}, {"isError", Var("isError")}});
    };
    StateMachine* machine = login("ann@example.com", "wrong");
    EXPECT_EQ(Text(*machine, "message"), "Error: Invalid Username / Password");
    EXPECT_TRUE(Flag(*machine, "isError"));
    EXPECT_EQ(machine->Variables().GetInt("accountId"), 5);
    machine = login("ann@example.com", "pw");
    EXPECT_FALSE(Flag(*machine, "isError"));
    EXPECT_GT(machine->Variables().GetInt("accountId").value_or(0), 0);
    // With the password or the email missing, no reply text appears: the message stays "old", the
    // flag keeps its true and the id its 5, although the state still reaches "Done".
    for (const auto& [email, password] : Values{{"ann@example.com", ""}, {"", "pw"}}) {
        machine = login(email, password);
        EXPECT_EQ(Text(*machine, "message"), "old");
        EXPECT_TRUE(Flag(*machine, "isError"));
        EXPECT_EQ(machine->Variables().GetInt("accountId"), 5);
    }

    auto reset = [&](const std::string& email) {
        return &RunAction(vars, "ResetPasswordAction",
                          {{"email", email}, {"message", Var("message")}, {"isError", Var("isError")}});
    };
    machine = reset("ann@example.com");
    EXPECT_EQ(Text(*machine, "message"), "Emailed password reset link!");
    EXPECT_FALSE(Flag(*machine, "isError"));
    machine = reset("");
    EXPECT_EQ(Text(*machine, "message"), "old");

    // Registration: missing inputs change nothing; a variable holding no container fails;
    // a taken name fails with the service's message.
    auto registration = [&](const std::string& username, const std::function<void(StateMachine&)>& before) {
        return &RunAction(vars, "RegisterAccount",
                          {{"accountInfo", Var("form")}, {"username", username}, {"email", "x@example.com"},
                           {"password", "pw"}, {"students", 0}, {"message", Var("message")},
                           {"isSuccess", Var("isSuccess")}},
                          before);
    };
    machine = registration("", {});
    EXPECT_EQ(Text(*machine, "message"), "old");
    // The flag is still at its starting value; true here means untouched and not that an account
    // was made.
    EXPECT_TRUE(Flag(*machine, "isSuccess"));
    machine = registration("zed", [](StateMachine& m) {
        m.Variables().SetObject("form", std::make_shared<engine::DataObject>("something else"));
    });
    EXPECT_FALSE(Flag(*machine, "isSuccess"));
    auto form = std::make_shared<Kelm_AccountInfo>();
    Call([&](auto cb) { Methods::TryToDownloadRegistrationForm(form, cb); });
    machine = registration("ann", [&](StateMachine& m) { m.Variables().SetObject("form", AccountInfoContainer::GetInstance(form)); });
    EXPECT_EQ(Text(*machine, "message"), "Error: There is an existing account with that Username");
    EXPECT_FALSE(Flag(*machine, "isSuccess"));
    // With no students the first profile is still active.
    const Values active = {{"studentActive1", "1"}, {"studentActive2", "0"}, {"studentActive5", "0"}};
    // The action fills in the caller's form before sending it, so the values can be read from
    // "form" even though the service refused the account. Zero students still gives one active
    // profile.
    for (const auto& [name, value] : active) EXPECT_EQ(Methods::GetFieldValue(*form, name), value) << name;
}

// A login reply arrives after the machine has been given another graph. It must not write into the
// new graph's variables or move its state.
TEST_F(AccountActionsTest, AReplyForAReplacedGraphIsDropped) {
    engine::test::LoopbackServer server;
    Kelm_Credentials::SetPhpScriptsLocation(server.Url("/"));
    // Replies are held so that the login is still under way when the graph changes. The "7" would
    // count as a successful login if it were let through.
    server.HoldReplies();
    server.Reply("POST", "//checklogin.php", 200, "7");
    GraphBuilder login("login");
    login.Text("message", "old").Int("accountId").Bool("isError");
    login.State("Act")
        .Action("LoginAction", {{"email", "a@b.co"}, {"password", "pw"}, {"message", Var("message")},
                                {"accountId", Var("accountId")}, {"isError", Var("isError")}})
        .On("FINISHED", "Done")
        .State("Done")
        .Start("Act");
    auto object = engine::SceneObject::Create("screen");
    auto& machine = object->Add<StateMachine>();
    ASSERT_TRUE(machine.Use(login.Build()).ok());
    StepUntil([&] { return server.RequestCount() == 1; });

    // The screen moves on to another graph while the login is still on its way.
    GraphBuilder next("next");
    // The new graph has a "message" variable as well, so a late write by name would replace "next"
    // and be noticed.
    next.Text("message", "next").State("Idle").Start("Idle");
    ASSERT_TRUE(machine.Use(next.Build()).ok());
    server.ReleaseReplies();
    // The runner objects go away when their requests are over, so none left means the reply has
    // been dealt with. The replies must be released first, or this waits until the timeout.
    StepUntil([&] { return Runners() == 0; });
    Frames(2);
    EXPECT_EQ(Text(machine, "message"), "next");
    EXPECT_EQ(machine.ActiveStateName(), "Idle");
}

// Covers actions that are given no account record, then checks the names under which the account
// actions are registered.
TEST_F(AccountActionsTest, SmallActions) {
    struct Case {
        std::string country;
        int32_t index;
    };
    // The country must match an entry exactly: "canada" and " Chad" give -1 for a different case
    // and a leading blank. An empty country leaves the index at its starting 99, unlike the -1 for
    // an unknown name. "Great Britain" and "United Kingdom" are separate entries.
    for (const Case& c : {Case{"Canada", 2}, Case{"Australia", 3}, Case{"canada", -1}, Case{"Great Britain", 74},
                          Case{"United Kingdom", 0}, Case{" Chad", -1}, Case{"Zimbabwe", 203}, Case{"", 99}}) {
        StateMachine& machine = RunAction(GraphBuilder("country").Int("index", 99), "SetCountryDropdownValue",
                                          {{"country", c.country}, {"countryIndex", Var("index")}});
        EXPECT_EQ(machine.Variables().GetInt("index"), c.index) << c.country;
    }

    StateMachine& students = RunAction(GraphBuilder("students").Bool("isError", true), "UpdateStudentNumberAction",
                                       {{"studentNumber", 3}, {"isError", Var("isError")}});
    EXPECT_FALSE(Flag(students, "isError"));

    // Fields that are not given print as empty text, or as False for the active flags, and their
    // lines still appear. Of the avatars just avatar2 is set, so the other four lines end after
    // the colon and blank.
    RunAction(GraphBuilder("debug"), "DebugAccountAction",
              {{"country", "Peru"}, {"email", "a@b.co"}, {"username", "ann"}, {"students", "2"},
               {"studentName1", "Kim"}, {"studentActive1", true}, {"avatar2", "1,1,1,1,1"},
               {"marketingString", "True"}, {"referer", 3}});
    EXPECT_TRUE(log_.Contains("**** Account Info Debug ****\nParentName: ann\nEmail: a@b.co\nCountry: Peru"
                              "\nStudents: 2\nReferer: 3\nMarketing: True\nStudent Name 1: Kim Active:True"
                              "\nStudent Name 2:  Active:False\nStudent Name 3:  Active:False"
                              "\nStudent Name 4:  Active:False\nStudent Name 5:  Active:False"
                              "\nAvatar 1: \nAvatar 2: 1,1,1,1,1\nAvatar 3: \nAvatar 4: \nAvatar 5: "));

    // Graphs refer to actions by these strings and not by C++ type, so renaming one breaks the
    // graphs that use it.
    for (const char* name : {"DownloadAccountInfoAction", "UploadAccountInfoAction", "UpdateAvatarAction",
                             "UpdateRefererAction", "UpdateStudentNumberAction", "DebugAccountAction", "LoginAction",
                             "RegisterAccount", "ResetPasswordAction", "DownloadRegistrationFormAction",
                             "SetCountryDropdownValue"}) {
        EXPECT_TRUE(engine::fsm::ActionRegistry::Has(name)) << name;
    }
}

}  // namespace
}  // namespace accounts_test
