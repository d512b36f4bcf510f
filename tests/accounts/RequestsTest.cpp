// The account requests against a scripted server on loopback: exact addresses and forms, and
// every reply row the client must read, including those the reference service never sends.
#include <memory>
#include <string>
#include <vector>

#include "AccountsFixture.h"
#include "accounts/Kelm_Credentials.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Login.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/core/Scenes.h"
#include "tests/support/LoopbackServer.h"

namespace accounts_test {
namespace {

using Methods = Kelm_MySQLFieldMethods;
using Form = std::vector<std::pair<std::string, std::string>>;

// Taken from the client's own constants, so the bodies built here split exactly where the client
// splits them.
const std::string FS(Kelm_Methods::fieldsSeparator);
const std::string NV(Kelm_Methods::fieldNameValueSeparator);

// Builds one field as the service writes it: five parts joined by NV, in the order name, value,
// type, a fixed "false", required. Wire("id", "5", "int(11)") gives id, 5, int(11), false, false.
// The client needs all five parts; the tests below send a shorter field to provoke a refusal.
std::string Wire(const std::string& name, const std::string& value, const std::string& type = "varchar(255)",
                 bool required = false) {
    return name + NV + value + NV + type + NV + "false" + NV + (required ? "true" : "false");
}

// The client-side counterpart of Wire. The type is Varchar whatever the name, so a field that
// reads as Int after a download must have come from the reply.
Kelm_MySQLField Field(std::string name, std::string value, bool required = false) {
    return Kelm_MySQLField(std::move(name), std::move(value), Kelm_MySQLFieldType::Varchar, false, required, "");
}

// Leaves customInfo as the constructor makes it, which is already present: tests write to
// record->customInfo without a check, and the one that needs it missing resets it.
std::shared_ptr<Kelm_AccountInfo> Record(std::vector<Kelm_MySQLField> fields) {
    auto record = std::make_shared<Kelm_AccountInfo>();
    record->fields = std::move(fields);
    return record;
}

// An empty expectation stands for any text beginning "error: ".
void ExpectReply(const std::string& text, const std::string& expected) {
    if (expected.empty()) {
        // Searching backwards from position 0 can match at index 0 alone, so this is a "starts
        // with" test. It is case-sensitive: a text beginning "Error: " fails it, which matters
        // because the client uses both spellings.
        EXPECT_EQ(text.rfind("error: ", 0), 0u) << text;
    } else {
        EXPECT_EQ(text, expected);
    }
}

// Runs each request over real HTTP against a server whose replies the test sets. Run drives one
// request from start to callback; the tests then look at the callback text, the record passed in
// and what the server received.
class AccountRequestsTest : public AccountsTest {
protected:
    void SetUp() override {
        AccountsTest::SetUp();
        // A fatal failure in SetUp makes the test body be skipped, so a server that did not start
        // shows up here and not as a string of failed requests.
        ASSERT_TRUE(server_.Running());
        // The base ends in a slash and the client adds its own before the script name, hence the
        // double slash in paths such as "//checklogin.php". Replies must be registered under that
        // exact path.
        Kelm_Credentials::SetPhpScriptsLocation(server_.Url("/"));
    }

    // Starts `start`, steps until it reports, and returns the one callback text.
    std::string Run(const std::function<void(Kelm_ResultCallback)>& start) {
        Replies replies;
        start(replies.Callback());
        StepUntil([&] { return replies.Arrived(); });
        // Two frames beyond the first report give a second, unwanted callback the chance to arrive
        // and the finished runner time to go, before both are checked.
        Frames(2);
        EXPECT_EQ(replies.texts.size(), 1u);
        EXPECT_EQ(Runners(), 0u) << "the runner outlived its report";
        // The size check above does not stop the function, so the empty case has to be handled
        // here: front() on an empty vector is undefined.
        return replies.texts.empty() ? std::string() : replies.texts.front();
    }

    // The one request that reached `path`, with its form decoded.
    Form SentForm(const std::string& path) {
        // Expects exactly one request since the test began, so it serves only before a second one
        // is sent. Later in a test, decode the body of Requests().back() instead.
        const auto requests = server_.Requests();
        EXPECT_EQ(requests.size(), 1u);
        if (requests.empty()) return {};
        EXPECT_EQ(requests.back().path, path);
        return DecodeForm(requests.back().body);
    }

    // GoogleTest builds a new fixture object for each test, so request counts start from zero and
    // replies set in one test do not reach the next.
    engine::test::LoopbackServer server_;
};

TEST_F(AccountRequestsTest, AddressesHaveTwoSlashesAndAFreshRandomParameter) {
    struct Case {
        std::string method, path;
        std::function<void(Kelm_ResultCallback)> start;
    };
    // The records hold just enough to get past the client's own checks: an upload needs a
    // "custominfo" field, and a similar-accounts search needs a field with a non-empty value.
    // Otherwise nothing would be sent and the request count below would be short.
    const std::vector<Case> cases = {
        {"POST", "//checklogin.php", [](auto cb) { Methods::TryToLogin("u", "p", cb); }},
        {"GET", "//getregistrationform.php", [](auto cb) { Methods::TryToDownloadRegistrationForm(Record({}), cb); }},
        {"POST", "//register.php", [](auto cb) { Methods::TryToRegister(Record({}), cb); }},
        {"POST", "//requestpasswordreset.php", [](auto cb) { Methods::TryToRecoverPassword("a@b.co", cb); }},
        {"POST", "//getaccountinfo.php", [](auto cb) { Methods::TryToDownload(Record({}), 5, cb); }},
        {"POST", "//setaccountinfo.php", [](auto cb) { Methods::TryToUpload(Record({Field("custominfo", "")}), 5, cb); }},
        {"POST", "//getsimilaraccounts.php",
         [](auto cb) {
             Methods::TryToGetSimilar(Record({Field("country", "Chad")}), "country", "country",
                                      std::make_shared<std::vector<std::string>>(), cb);
         }},
    };
    int value = 0;
    for (const auto& c : cases) {
        // Scripts two different draws for the two runs that follow, so a number kept from the
        // first run would be noticed in the second. For the third case (value 2000) they are 2000
        // and 2147481646.
        random_->ints = {value, 2147483646 - value};
        Run(c.start);
        Run(c.start);
        value += 1000;
    }
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2 * cases.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        const Case& c = cases[i / 2];
        // Each case made two requests in a row, so i / 2 is the case and i % 2 the run. Request 5
        // is the second run of case 2: 2147483646 - 2000 = 2147481646.
        const int expected = i % 2 == 0 ? static_cast<int>(i / 2) * 1000 : 2147483646 - static_cast<int>(i / 2) * 1000;
        EXPECT_EQ(requests[i].method, c.method);
        // Compares the whole target, including the "&" directly after the "?", so an added or
        // reordered parameter fails too.
        EXPECT_EQ(requests[i].target, c.path + "?&requiredForMobile=" + std::to_string(expected));
        if (c.method == "POST") {
            EXPECT_EQ(requests[i].Header("Content-Type"), "application/x-www-form-urlencoded");
        } else {
            EXPECT_TRUE(requests[i].body.empty());
        }
    }
    // The upper bound is exclusive, so the largest number that can be drawn is 2147483646, the one
    // scripted for the second run of the first case.
    EXPECT_EQ(random_->lastMin, 0);
    EXPECT_EQ(random_->lastMaxExclusive, 2147483647);
}

TEST_F(AccountRequestsTest, AGivenLocationIsUsedUnchangedAndAnEmptyOneSendsNothing) {
    // This location has no trailing slash and yields a single one in the path, which shows that
    // the client adds its slash without looking at how the location ends.
    Run([&](auto cb) { Methods::TryToLogin("u", "p", cb, server_.Url("/base")); });
    EXPECT_EQ(server_.Requests().at(0).path, "/base/checklogin.php");

    using Location = std::optional<std::string>;
    const std::vector<std::function<void(Kelm_ResultCallback, Location)>> all = {
        [](auto cb, Location at) { Methods::TryToLogin("u", "p", cb, at); },
        [](auto cb, Location at) { Methods::TryToDownloadRegistrationForm(Record({}), cb, at); },
        [](auto cb, Location at) { Methods::TryToRegister(Record({Field("password", "secret")}), cb, at); },
        [](auto cb, Location at) { Methods::TryToRecoverPassword("a@b.co", cb, at); },
        [](auto cb, Location at) { Methods::TryToDownload(Record({}), 5, cb, at); },
        [](auto cb, Location at) { Methods::TryToUpload(Record({Field("custominfo", "")}), 5, cb, at); },
        [](auto cb, Location at) {
            Methods::TryToGetSimilar(Record({Field("country", "Chad")}), "country", "country",
                                     std::make_shared<std::vector<std::string>>(), cb, at);
        },
    };
    // An empty configured base, and an explicit empty location beside a configured one.
    for (const bool explicitEmpty : {false, true}) {
        // In the second round the configured base works, so the error can only come from the empty
        // location passed in: an empty one does not fall back to the configured one. In the first
        // round std::nullopt does fall back, and finds an empty base.
        Kelm_Credentials::SetPhpScriptsLocation(explicitEmpty ? server_.Url("/") : "");
        for (const auto& start : all) {
            const std::string text =
                Run([&](Kelm_ResultCallback cb) { start(cb, explicitEmpty ? Location("") : std::nullopt); });
            EXPECT_EQ(text, "error: PHP Scripts Location unknown");
        }
    }
    // The one request is the "/base" login at the top; the fourteen runs in the loop added none.
    EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(AccountRequestsTest, LoginSendsTheDigestAndReadsEveryReply) {
    struct Case {
        int status;
        std::string body, callback;
    };
    const std::string couldNotConnect = "Error: Could not connect. Please try again later!";
    // A number that fits comes back exactly as received, spaces included (" 42 "). -1 and -2 are
    // refusals with their own texts. 99999999999 is a number but does not fit in 32 bits, and is
    // treated like "abc". The word "error" is found in any case, and a MySQL error number is
    // carried into the message. With status 500 even a good "42" is refused.
    const std::vector<Case> cases = {
        {200, "42", "42"},
        {200, " 42 ", " 42 "},
        {200, "-1", "Error: Account is Inactive - Please check your emails."},
        {200, "-2", "Error: Invalid Username / Password"},
        {200, "abc", couldNotConnect},
        {200, "99999999999", couldNotConnect},
        {200, "Some ERROR happened", "Error: Unspecified error"},
        {200, "MySQL error 1045 (denied)", "Error: Database error (MySQL Error 1045)"},
        {500, "42", couldNotConnect},
    };
    for (const auto& c : cases) {
        // Replaces the reply set for this path in the round before.
        server_.Reply("POST", "//checklogin.php", c.status, c.body);
        EXPECT_EQ(Run([](auto cb) { Methods::TryToLogin("ann@example.com", "s3cret", cb); }), c.callback) << c.body;
    }
    const Form form = DecodeForm(server_.Requests().at(0).body);
    EXPECT_EQ(form, (Form{{"username", "ann@example.com"}, {"password", Kelm_Methods::Hash("s3cret")}}));
    // Stops at "=" because the number after it is random.
    EXPECT_TRUE(log_.Contains("WWW url:\n" + server_.Url("//checklogin.php?&requiredForMobile=")));
    EXPECT_TRUE(log_.Contains("WWW Error:\n"));
    // Neither the password nor its digest may reach the log, since the digest is what the login
    // form sends. The two checks above make sure the log has lines to search.
    for (const auto& line : log_.Lines()) {
        EXPECT_EQ(line.text.find("s3cret"), std::string::npos);
        EXPECT_EQ(line.text.find(Kelm_Methods::Hash("s3cret")), std::string::npos);
    }
}

TEST_F(AccountRequestsTest, RegistrationFormReplacesTheFieldsOnlyWhenReadable) {
    const std::string form = Wire("id", "", "int(11)") + FS + Wire("username", "", "varchar(255)", true);
    struct Case {
        int status;
        std::string body, callback;
        bool replaced;
    };
    // In the third body the first field is complete but the second has two parts of the five. The
    // whole form is then refused, so a record never ends up with half of a new form.
    const std::vector<Case> cases = {
        {200, "Warning: something odd", "Error: Unspecified error", false},
        {200, "MySQL error 1045 (x)", "Error: Database error (MySQL Error 1045)", false},
        {200, Wire("id", "") + FS + "username" + NV + "two parts", "", false},
        {200, form, "Registration Form downloaded Successfully!", true},
    };
    for (const auto& c : cases) {
        server_.Reply("GET", "//getregistrationform.php", c.status, c.body);
        auto record = Record({Field("old", "x")});
        // Rogue differs from the default class, so it marks this custom info: had the request
        // replaced it, the check at the end of the round would fail.
        record->customInfo->playerClass = Kelm_PlayerClass::Rogue;
        const std::string text = Run([&](auto cb) { Methods::TryToDownloadRegistrationForm(record, cb); });
        ExpectReply(text, c.callback);
        // Must be fatal, because the next lines index into fields.
        ASSERT_EQ(record->fields.size(), c.replaced ? 2u : 1u) << c.body;
        if (c.replaced) {
            EXPECT_EQ(record->fields[1].name, "username");
            EXPECT_TRUE(record->fields[1].isRequired);
            EXPECT_EQ(record->fields[0].type, Kelm_MySQLFieldType::Int);
        }
        EXPECT_EQ(record->customInfo->playerClass, Kelm_PlayerClass::Rogue);
    }
    // A transport failure passes the platform's error text on, marked as an error when the
    // text itself does not say so (or the caller would take the failure for a success).
    server_.Reply("GET", "//getregistrationform.php", 503, "busy");
    const std::string text = Run([](auto cb) { Methods::TryToDownloadRegistrationForm(Record({}), cb); });
    EXPECT_EQ(text.rfind("Error: ", 0), 0u) << text;
    // The status has to survive into the text, as it is the one detail that tells this failure
    // from another.
    EXPECT_NE(text.find("503"), std::string::npos) << text;
    EXPECT_TRUE(Kelm_ErrorHandling::IsAnError(text));

    // No record to fill in: an error, and nothing is sent.
    const size_t sent = server_.Requests().size();
    // The check comes before the request: a missing record gives a callback with an error instead
    // of a call that never reports.
    const std::string none = Run([](auto cb) { Methods::TryToDownloadRegistrationForm(nullptr, cb); });
    EXPECT_EQ(none.rfind("error: ", 0), 0u) << none;
    EXPECT_EQ(server_.Requests().size(), sent);
}

TEST_F(AccountRequestsTest, RegistrationDigestsThePasswordAndFlagsActivation) {
    server_.Reply("POST", "//register.php", 200, "Success");
    auto record = Record({Field("id", ""), Field("username", "ann"), Field("password", "pw"), Field("email", "a@b.co"),
                          Field("isactive", "0"), Field("custominfo", "")});
    EXPECT_EQ(Run([&](auto cb) { Methods::TryToRegister(record, cb); }), "New account registered successfully!");
    // The digest is written into the caller's own record, not into a copy, and so are "isactive"
    // and "custominfo". After the call the record no longer holds the plain password.
    EXPECT_EQ(Methods::GetFieldValue(*record, "password"), Kelm_Methods::Hash("pw"));
    EXPECT_EQ(Methods::GetFieldValue(*record, "isactive"), "TRUE");
    const std::string customInfo = *Methods::GetFieldValue(*record, "custominfo");
    EXPECT_NE(customInfo.find("<Kelm_CustomInfo"), std::string::npos);

    Form form = SentForm("//register.php");
    // The expected text is built from the record after the run, which works because the record is
    // changed before the form is made and not again afterwards.
    EXPECT_EQ(form, (Form{{"newAccountInfo", *Kelm_Methods::AccInfoToString(*record, false)},
                          {"requireEmailActivation", "true"}}));
    // The check above uses the client's own writer on both sides, so this one spells the layout
    // out: name and value joined by NV, fields joined by FS, in record order. The empty "id" is
    // kept, and type and flags are not sent.
    EXPECT_EQ(form[0].second.rfind("id" + NV + FS + "username" + NV + "ann" + FS + "password" + NV +
                                       Kelm_Methods::Hash("pw") + FS,
                                   0),
              0u);

    // The same record again carries the digest of the digest.
    Run([&](auto cb) { Methods::TryToRegister(record, cb); });
    EXPECT_EQ(Methods::GetFieldValue(*record, "password"), Kelm_Methods::Hash(Kelm_Methods::Hash("pw")));

    // Without "isactive" or "custominfo" the registration still goes out.
    auto plain = Record({Field("username", "bob"), Field("password", "pw")});
    Run([&](auto cb) { Methods::TryToRegister(plain, cb); });
    form = DecodeForm(server_.Requests().back().body);
    // The flag follows from the presence of an "isactive" field: the first record had one and sent
    // "true", this one has none and sends "false".
    EXPECT_EQ(form.at(1), (std::pair<std::string, std::string>{"requireEmailActivation", "false"}));
}

TEST_F(AccountRequestsTest, RegistrationAndRecoveryReplies) {
    struct Case {
        std::string path;
        int status;
        std::string body, callback;
    };
    // "success" counts anywhere in the body and in any case, but not with a failed status. The
    // duplicate-entry message takes the field name from the key named in the MySQL text, so the
    // user learns which value is taken. Recovery turns two known error texts into its own wording
    // and gives a general one for the rest.
    const std::vector<Case> cases = {
        {"//register.php", 200, "all went fine: SUCCESS", "New account registered successfully!"},
        {"//register.php", 200, "MySQL error 1062: Duplicate entry 'ann' for key 'username')",
         "Error: There is an existing account with that Username"},
        {"//register.php", 200, "done", "Error: Could not register new account"},
        {"//register.php", 500, "success", "Error: Could not connect. Please try again later!"},
        {"//requestpasswordreset.php", 200, "success", "Emailed password reset link!"},
        {"//requestpasswordreset.php", 200, "sent?", "Error: Could not email password reset link"},
        {"//requestpasswordreset.php", 200, "PHP error: could not send mail",
         "Error: Could not email you a reset link - make sure this is a valid email or try again later."},
        {"//requestpasswordreset.php", 200, "MySQL error: could not find the specified email",
         "Error: Could not find an account with that email"},
    };
    for (const auto& c : cases) {
        server_.Reply("POST", c.path, c.status, c.body);
        const std::string text = Run([&](auto cb) {
            if (c.path == "//register.php") Methods::TryToRegister(Record({Field("password", "x")}), cb);
            else Methods::TryToRecoverPassword("ann+kids@example.com", cb);
        });
        EXPECT_EQ(text, c.callback) << c.body;
    }
    // The service unescapes the address once more, so it travels escaped inside the form.
    EXPECT_EQ(DecodeForm(server_.Requests().back().body), (Form{{"email", "ann%2bkids%40example.com"}}));

    server_.Reply("POST", "//requestpasswordreset.php", 404, "gone");
    const std::string text = Run([](auto cb) { Methods::TryToRecoverPassword("a@b.co", cb); });
    // Unlike registration, which answers a failed status with a fixed sentence, recovery passes
    // the status on.
    EXPECT_NE(text.find("404"), std::string::npos) << text;
    EXPECT_TRUE(Kelm_ErrorHandling::IsAnError(text)) << text;
}

TEST_F(AccountRequestsTest, DownloadReplacesTheRecordOnlyWhenReadable) {
    const std::string withInfo = Wire("id", "5", "int(11)") + FS + Wire("custominfo", "", "longtext");
    struct Case {
        int status;
        std::string body, callback;
        size_t fields;  // 1: unchanged
    };
    const std::string success = "Account Info downloaded successfully for user with id 5";
    // With a failed status the body itself becomes the error text, so an empty 404 body gives just
    // "error: ". An empty body with status 200 is a valid answer with no fields: it clears the
    // record and counts as a success. The two-part "id" field cannot be read and leaves the record
    // alone.
    const std::vector<Case> cases = {
        {500, "server broke", "error: server broke", 1},
        {404, "", "error: ", 1},
        {200, "no such account: Error", "error: no such account: Error", 1},
        {200, "id" + NV + "5", "", 1},
        {200, "", success, 0},
        {200, withInfo, success, 2},
    };
    for (const auto& c : cases) {
        server_.Reply("POST", "//getaccountinfo.php", c.status, c.body);
        auto record = Record({Field("old", "x")});
        record->customInfo->playerClass = Kelm_PlayerClass::Rogue;
        const std::string text = Run([&](auto cb) { Methods::TryToDownload(record, 5, cb); });
        ExpectReply(text, c.callback);
        EXPECT_EQ(record->fields.size(), c.fields) << c.body;
        // A downloaded empty "custominfo" gives a default custom info; otherwise it stays.
        EXPECT_EQ(record->customInfo->playerClass, c.fields == 2 ? Kelm_PlayerClass::Mage : Kelm_PlayerClass::Rogue);
    }
    EXPECT_EQ(DecodeForm(server_.Requests().back().body), (Form{{"id", "5"}}));
}

TEST_F(AccountRequestsTest, UploadSendsEveryFieldOrReportsWhyNot) {
    struct Case {
        int status;
        std::string body, callback;
    };
    // A reply must contain "success" to count: "ok" is reported as an error although the status is
    // 200. The empty 500 reply has no text to pass on, so the status must appear in the message
    // instead.
    const std::vector<Case> cases = {
        {200, "Success", "Account Info uploaded successfully for user with id 77"},
        {200, "MySQL error: bad", "error: MySQL error: bad"},
        {200, "ok", ""},
        {500, "", ""},
    };
    for (const auto& c : cases) {
        server_.Reply("POST", "//setaccountinfo.php", c.status, c.body);
        auto record = Record({Field("id", "77"), Field("username", "ann", true), Field("custominfo", "")});
        const std::string text = Run([&](auto cb) { Methods::TryToUpload(record, 77, cb); });
        ExpectReply(text, c.callback);
        if (c.status == 500) {
            EXPECT_NE(text.find("500"), std::string::npos) << text;
        }
        const Form form = DecodeForm(server_.Requests().back().body);
        // The id travels twice, once as its own form field and once inside the record's text. As
        // with registration, the expected text is taken from the record after the upload has
        // filled in "custominfo".
        EXPECT_EQ(form, (Form{{"id", "77"}, {"info", *Kelm_Methods::AccInfoToString(*record, false)}}));
    }
    const size_t sent = server_.RequestCount();

    // Nothing is sent for a record without "custominfo", without custom info, or with an empty
    // required field; in the last case "custominfo" has already been written.
    auto noField = Record({Field("id", "77")});
    auto noInfo = Record({Field("custominfo", "")});
    noInfo->customInfo.reset();
    auto emptyRequired = Record({Field("username", "", true), Field("custominfo", "")});
    // The list copies the shared pointers, not the records, so emptyRequired still refers to the
    // record that was uploaded and can be examined after the loop.
    for (const auto& record : {noField, noInfo, emptyRequired}) {
        const std::string text = Run([&](auto cb) { Methods::TryToUpload(record, 77, cb); });
        EXPECT_EQ(text.rfind("error: ", 0), 0u) << text;
    }
    EXPECT_EQ(server_.RequestCount(), sent);
    // "custominfo" is filled in before the required fields are checked, so a refused upload still
    // changes the record it was given.
    EXPECT_NE(Methods::GetFieldValue(*emptyRequired, "custominfo")->find("Kelm_CustomInfo"), std::string::npos);
}

TEST_F(AccountRequestsTest, SimilarAccountsFillTheListOnlyOnSuccess) {
    auto record = Record({Field("id", "9"), Field("email", "a@b.co"), Field("username", "ann"), Field("empty", "")});
    struct Case {
        int status;
        std::string body, callback;
        std::vector<std::string> list;
    };
    const std::string success = "Successfully downloaded Accounts with same value in email as user with id 9";
    // Empty parts between separators are dropped, so the first body gives two names, not five
    // entries. On success the old content goes even when nothing was found; on an error "kept"
    // stays. The id 9 in the success text comes from the record's "id" field, as the call takes no
    // id.
    const std::vector<Case> cases = {
        {200, FS + "ann" + FS + FS + "bob" + FS, success, {"ann", "bob"}},
        {200, "", success, {}},
        {200, "ERROR in query", "error: ERROR in query", {"kept"}},
        {502, "bad gateway", "error: bad gateway", {"kept"}},
    };
    for (const auto& c : cases) {
        server_.Reply("POST", "//getsimilaraccounts.php", c.status, c.body);
        auto list = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"kept"});
        EXPECT_EQ(Run([&](auto cb) { Methods::TryToGetSimilar(record, "email", "username", list, cb); }), c.callback);
        EXPECT_EQ(*list, c.list) << c.body;
    }
    // The value is escaped once more inside the form, as the recovery address is: "a%40b.co" is
    // what remains after one decoding.
    EXPECT_EQ(DecodeForm(server_.Requests().back().body),
              (Form{{"fieldNameToCheck", "email"}, {"fieldValueToMatch", "a%40b.co"}, {"fieldNameToReturn", "username"}}));
    const size_t sent = server_.RequestCount();

    // Missing fields and an empty value send nothing; a missing list starts no runner at all.
    for (const auto& [check, give] : std::vector<std::pair<std::string, std::string>>{
             {"country", "username"}, {"email", "country"}, {"empty", "username"}}) {
        auto list = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"kept"});
        const std::string text = Run([&](auto cb) { Methods::TryToGetSimilar(record, check, give, list, cb); });
        EXPECT_EQ(text.rfind("error: ", 0), 0u) << text;
        EXPECT_EQ(*list, std::vector<std::string>{"kept"});
    }
    Replies replies;
    Methods::TryToGetSimilar(record, "email", "username", nullptr, replies.Callback());
    // No frame is stepped between the call and these checks, so the error must have been reported
    // before TryToGetSimilar returned.
    EXPECT_EQ(Runners(), 0u);
    ASSERT_EQ(replies.texts.size(), 1u);
    EXPECT_TRUE(Kelm_ErrorHandling::IsAnError(replies.texts[0]));
    EXPECT_EQ(server_.RequestCount(), sent);
}

TEST_F(AccountRequestsTest, EachRequestHasARunnerUntilItReports) {
    // Holding the replies keeps both requests open at once; otherwise the first could finish
    // before the second had a runner.
    server_.HoldReplies();
    server_.Reply("POST", "//checklogin.php", 200, "7");
    Replies replies;
    Methods::TryToLogin("a", "b", replies.Callback());
    Methods::TryToLogin("c", "d", replies.Callback());
    StepUntil([&] { return server_.RequestCount() == 2; });
    // Extra frames while the server is silent show that a runner neither gives up nor reports
    // early.
    Frames(3);
    EXPECT_EQ(Runners(), 2u);
    EXPECT_TRUE(replies.texts.empty());
    server_.ReleaseReplies();
    StepUntil([&] { return replies.texts.size() == 2; });
    Frames(1);
    EXPECT_EQ(Runners(), 0u);
    // Both requests get the same answer, so the comparison does not depend on which reply comes in
    // first.
    EXPECT_EQ(replies.texts, (std::vector<std::string>{"7", "7"}));
}

TEST_F(AccountRequestsTest, ASceneChangeDoesNotSwallowTheReply) {
    engine::Scenes::Register("Scenes/Next", [](engine::Scene&) {});
    server_.HoldReplies();
    server_.Reply("POST", "//checklogin.php", 200, "7");
    Replies replies;
    Methods::TryToLogin("a", "b", replies.Callback());
    // Waits until the server has the request, so that the scene changes while the answer is
    // outstanding and not before anything was sent.
    StepUntil([&] { return server_.RequestCount() == 1; });
    ASSERT_NE(engine::Scenes::Load("Next"), nullptr);
    // Lets the scene change take effect before the reply is released; the runner has to survive it
    // to deliver the "7".
    Frames(2);
    server_.ReleaseReplies();
    StepUntil([&] { return replies.Arrived(); });
    EXPECT_EQ(replies.texts, std::vector<std::string>{"7"});
}

}  // namespace
}  // namespace accounts_test
