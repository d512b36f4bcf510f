/*
 * Runs the account scripts against a live service and compares their replies word for word, from
 * registration and login to password resets and activation links. Apart from the digest test at
 * the end, each test calls Start() itself, after changing options_ where it needs other settings.
 * A reply alone is not taken as proof of a change: a second script then shows the effect, such as
 * a login after a refused registration or a download after an upload. Most tests build on accounts
 * made by RegisterParent, whose returned id leads the later requests.
 */
#include "tests/service/ServiceFixture.h"

namespace service_test {
namespace {

using ServiceAccounts = ServiceFixture;

// Pins the form the client builds its registration from: which fields exist, in which order, and
// with which default, type and flags.
TEST_F(ServiceAccounts, RegistrationFormListsTheParentRecordWithTypesDefaultsAndFlags) {
    Start();
    auto res = Get("/getregistrationform.php?&requiredForMobile=7");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    auto form = ServiceRecord(res->body);

    std::vector<std::string> names;
    for (const auto& f : form) names.push_back(f.name);
    // Comparing whole vectors makes a missing, an extra and a moved field all fail, so a new
    // column has to be added here at its exact place among the 26.
    EXPECT_EQ(names, (std::vector<std::string>{"id", "username", "password", "email", "country", "students",
                                               "marketing", "referer", "device", "student1", "student2", "student3",
                                               "student4", "student5", "avatar1", "avatar2", "avatar3", "avatar4",
                                               "avatar5", "studentActive1", "studentActive2", "studentActive3",
                                               "studentActive4", "studentActive5", "custominfo", "isactive"}));
    // The flags are compared as the texts "true" and "false", as they stand in the reply, and not
    // as booleans.
    struct Expect {
        std::string name, value, type, unique, required;
    };
    // A sample of the fields rather than the full list. Only username and email are both unique
    // and required in it; password is required but may repeat between accounts. The default of
    // student3 is a single space and not an empty text, which the download test relies on too.
    for (const Expect& e : std::vector<Expect>{{"id", "", "int(11)", "false", "false"},
                                               {"username", "", "varchar(255)", "true", "true"},
                                               {"password", "", "varchar(255)", "false", "true"},
                                               {"email", "", "varchar(255)", "true", "true"},
                                               {"students", "0", "int(11)", "false", "false"},
                                               {"marketing", "0", "tinyint(1)", "false", "false"},
                                               {"student3", " ", "varchar(255)", "false", "false"},
                                               {"avatar5", "0,0,0,0,0", "varchar(255)", "false", "false"},
                                               {"studentActive2", "0", "tinyint(1)", "false", "false"},
                                               {"custominfo", "", "longtext", "false", "false"},
                                               {"isactive", "0", "tinyint(1)", "false", "false"}}) {
        auto it = std::find_if(form.begin(), form.end(), [&](const ReplyField& f) { return f.name == e.name; });
        // Has to be an ASSERT: the lines below dereference the iterator, which is not allowed for
        // end().
        ASSERT_NE(it, form.end()) << e.name;
        EXPECT_EQ(it->value, e.value) << e.name;
        EXPECT_EQ(it->type, e.type) << e.name;
        EXPECT_EQ(it->unique, e.unique) << e.name;
        EXPECT_EQ(it->required, e.required) << e.name;
    }
}

// One reply, -2, covers a wrong password, an empty one and an unknown name, so the client cannot
// tell from it whether an account exists.
TEST_F(ServiceAccounts, LoginAnswersTheIdByUserNameOrEmailAndMinusTwoOtherwise) {
    Start();
    // The space in the password has to survive the digest and the form encoding for the first case
    // to succeed.
    const std::string id = RegisterParent("Mona", "mona@example.org", "pass word");
    const std::string ole = RegisterParent("Ole", "ole@example.org", "other");

    struct Case {
        std::string username, password, reply;
    };
    // Ole's account is there to show that a login yields the id of the matching account and not
    // simply of the first one. Letter case is ignored for the name and the address alike, while
    // the password must match.
    for (const Case& c : std::vector<Case>{{"Mona", "pass word", id},
                                           {"mona", "pass word", id},  // names ignore ASCII case
                                           {"mona@example.org", "pass word", id},
                                           {"MONA@EXAMPLE.ORG", "pass word", id},
                                           {"Ole", "other", ole},
                                           {"Mona", "other", "-2"},
                                           {"Mona", "", "-2"},
                                           {"nobody", "pass word", "-2"},
                                           {"", "pass word", "-2"}}) {
        EXPECT_EQ(Login(c.username, c.password), c.reply) << c.username << " / " << c.password;
    }
    // The digest is what the client sends; the typed password itself does not log in.
    EXPECT_EQ(Post("checklogin.php", {{"username", "Mona"}, {"password", "pass word"}}), "-2");
}

// The unique check ignores ASCII case just as login does; otherwise "Mona" and "MONA" could both
// register and a login by name would fit two accounts.
TEST_F(ServiceAccounts, DuplicateUniqueFieldsGiveTheMySqlDuplicateText) {
    Start();
    RegisterParent("Mona", "mona@example.org", "x");
    struct Case {
        std::string username, email, reply;
    };
    // Each case repeats one unique field and leaves the other new, so the key named in the reply
    // is certain. The quoted entry is the text as sent: 'MONA' comes back in capitals although the
    // stored name is "Mona". The reply is compared exactly, closing parenthesis included.
    for (const Case& c : std::vector<Case>{
             {"Mona", "new@example.org", "MySQL error 1062: Duplicate entry 'Mona' for key 'username')"},
             {"MONA", "new@example.org", "MySQL error 1062: Duplicate entry 'MONA' for key 'username')"},
             {"Other", "mona@example.org", "MySQL error 1062: Duplicate entry 'mona@example.org' for key 'email')"},
             {"Other", "Mona@Example.org", "MySQL error 1062: Duplicate entry 'Mona@Example.org' for key 'email')"},
         }) {
        EXPECT_EQ(Register({{"username", c.username}, {"password", Digest("y")}, {"email", c.email}}), c.reply);
    }
    // Nothing was stored by the refused registrations.
    EXPECT_EQ(Login("Other", "y"), "-2");
}

// Each bad record must get the error text for its own flaw, and none of them may leave an account
// behind.
TEST_F(ServiceAccounts, RefusedRegistrationsNameTheProblemAndStoreNothing) {
    Start();
    const std::string ok = Digest("pw");
    // The text in `what` is only printed when a case fails, since the records themselves are hard
    // to read.
    struct Case {
        std::string what;
        std::string record;
        std::string reply;
    };
    // Every record but the last is a good registration of "eve" with one flaw, so the reply can
    // only be about that flaw. Limits are tested just past the edge: 2147483648 is one more than a
    // signed 32-bit integer holds, and 256 characters are one more than varchar(255) takes.
    // "USERNAME" beside "username" counts as the same column, so field names ignore case as well.
    const std::vector<Case> cases = {
        {"field name carrying SQL",
         ClientRecord({{"username", "eve"}, {"password", ok}, {"email", "e@x.org"}, {"isactive = 1, username", "x"}}),
         "MySQL error 1054: Unknown column 'isactive = 1, username' in 'field list'"},
        {"unknown field", ClientRecord({{"username", "eve"}, {"password", ok}, {"email", "e@x.org"}, {"admin", "1"}}),
         "MySQL error 1054: Unknown column 'admin' in 'field list'"},
        {"field twice", ClientRecord({{"username", "eve"}, {"USERNAME", "eve2"}, {"password", ok}, {"email", "e@x.org"}}),
         "MySQL error 1110: Column 'username' specified twice"},
        {"no password", ClientRecord({{"username", "eve"}, {"email", "e@x.org"}}),
         "MySQL error 1048: Column 'password' cannot be empty"},
        {"empty user name", ClientRecord({{"username", ""}, {"password", ok}, {"email", "e@x.org"}}),
         "MySQL error 1048: Column 'username' cannot be empty"},
        {"no e-mail", ClientRecord({{"username", "eve"}, {"password", ok}}),
         "MySQL error 1048: Column 'email' cannot be empty"},
        {"words in an int field",
         ClientRecord({{"username", "eve"}, {"password", ok}, {"email", "e@x.org"}, {"students", "two"}}),
         "MySQL error 1366: Incorrect integer value: 'two' for column 'students' at row 1"},
        {"int beyond 32 bits",
         ClientRecord({{"username", "eve"}, {"password", ok}, {"email", "e@x.org"}, {"referer", "2147483648"}}),
         "MySQL error 1264: Out of range value for column 'referer' at row 1"},
        {"flag beyond tinyint",
         ClientRecord({{"username", "eve"}, {"password", ok}, {"email", "e@x.org"}, {"marketing", "300"}}),
         "MySQL error 1264: Out of range value for column 'marketing' at row 1"},
        {"text beyond 255 characters",
         ClientRecord({{"username", "eve"}, {"password", ok}, {"email", "e@x.org"}, {"student1", std::string(256, 'a')}}),
         "MySQL error 1406: Data too long for column 'student1' at row 1"},
        {"no record at all", "username=eve&password=x", "error: the account record could not be read"},
    };
    for (const auto& c : cases) {
        // The record is posted directly because the last case sends a text that is no record at
        // all, which a list of fields could not express.
        EXPECT_EQ(Post("register.php", {{"newAccountInfo", c.record}, {"requireEmailActivation", "false"}}), c.reply)
            << c.what;
    }
    // Uses the password whose digest the records carried, so -2 means that no "eve" exists and not
    // that the password was wrong.
    EXPECT_EQ(Login("eve", "pw"), "-2");
}

// Quotes, semicolons and comment marks in a value are data: they must come back unchanged and have
// no effect on any other column or table.
TEST_F(ServiceAccounts, ValuesAreStoredAsSentEvenWhenTheyLookLikeSql) {
    Start();
    // Pasted into a statement, this text would close the quoted value and the VALUES list, then
    // begin an UPDATE of its own.
    const std::string sneaky = "x'); UPDATE accounts SET isactive = 1; --";
    // The student name mixes a letter outside ASCII with quotes and backslashes, which also have
    // to pass through the record format in both directions.
    const std::string id = RegisterParent(sneaky, "q@x.org", "pw", {{"country", "Robert'); DROP TABLE accounts;--"},
                                                                    {"students", " 3 "},
                                                                    {"student1", "Åsa \"the\" \\best\\"}});
    // Stops if no account came about: -2 is the reply to a failed login, and there would be
    // nothing to download.
    ASSERT_NE(id, "-2");
    auto record = Download(id);
    EXPECT_EQ(ValueOf(record, "username"), sneaky);
    EXPECT_EQ(ValueOf(record, "country"), "Robert'); DROP TABLE accounts;--");
    EXPECT_EQ(ValueOf(record, "student1"), "Åsa \"the\" \\best\\");
    EXPECT_EQ(ValueOf(record, "students"), "3");  // integer texts are stored in their plain form
    // An account that needs no activation link is active at once, although the registration form
    // lists "0" as the default of this field.
    EXPECT_EQ(ValueOf(record, "isactive"), "1");
}

// The client edits an account by sending back everything it downloaded, so the password field
// needs a value that means "leave it as it is". Without it, saving a new country would also
// overwrite the password.
TEST_F(ServiceAccounts, DownloadCarriesAMarkerForThePasswordThatAnUploadKeeps) {
    Start();
    const std::string id = RegisterParent("Mona", "mona@example.org", "first");
    auto record = Download(id);
    EXPECT_EQ(ValueOf(record, "id"), id);
    // Neither the password nor anything derived from it leaves the service; the same constant text
    // stands in its place.
    EXPECT_EQ(ValueOf(record, "password"), std::string(learning::PasswordHasher::kUnchangedMarker));
    EXPECT_EQ(ValueOf(record, "avatar1"), "1,2,3,4,5");
    EXPECT_EQ(ValueOf(record, "student3"), " ");  // not sent at registration: the default

    // The client sends the whole downloaded record back with its edits.
    Form edited;
    // Only the country differs. The id and the password marker go back exactly as they came, as
    // the client would send them.
    for (const auto& f : record) edited.emplace_back(f.name, f.name == "country" ? "Iceland" : f.value);
    EXPECT_EQ(Upload(id, edited), "success: account info saved");
    EXPECT_EQ(ValueOf(Download(id), "country"), "Iceland");
    // The old password still works, so the marker was understood as "keep" and not stored as if it
    // were a digest.
    EXPECT_EQ(Login("Mona", "first"), id);

    // A new digest replaces the password.
    for (auto& [name, value] : edited)
        if (name == "password") value = Digest("second");
    EXPECT_EQ(Upload(id, edited), "success: account info saved");
    // Both logins are needed: the new password must work and the old one must have stopped
    // working.
    EXPECT_EQ(Login("Mona", "first"), "-2");
    EXPECT_EQ(Login("Mona", "second"), id);
}

// An upload is taken as a whole or not at all. The cases run in order on the same account, and the
// checks after the loop look at what they left together.
TEST_F(ServiceAccounts, UploadsChangeOnlyWhatTheyMayAndReportWhatTheyCannot) {
    Start();
    const std::string mona = RegisterParent("Mona", "m@x.org", "pw");
    const std::string ole = RegisterParent("Ole", "o@x.org", "pw");

    // `id` is the account the request names; an "id" inside `fields` is merely one more field of
    // the record.
    struct Case {
        std::string id;
        Form fields;
        std::string reply;
    };
    // The first case is the only one that changes a value. "--5" and "+-5" show that an integer
    // may carry one sign at most, and "1; DROP TABLE accounts" that a text is not read as 1 up to
    // its first odd character. The case with two country fields pairs a good value with an unknown
    // column, so storing the good part alone would show up below.
    for (const Case& c : std::vector<Case>{
             // The activation state and the id belong to the service: both are ignored.
             {mona, {{"id", ole}, {"isactive", "0"}, {"country", "Spain"}}, "success: account info saved"},
             {mona, {{"username", "ole"}}, "MySQL error 1062: Duplicate entry 'ole' for key 'username')"},
             {mona, {{"username", "Mona"}}, "success: account info saved"},  // its own name is no duplicate
             {mona, {{"email", "O@X.org"}}, "MySQL error 1062: Duplicate entry 'O@X.org' for key 'email')"},
             {mona, {{"students", "1; DROP TABLE accounts"}},
              "MySQL error 1366: Incorrect integer value: '1; DROP TABLE accounts' for column 'students' at row 1"},
             {mona, {{"students", "--5"}}, "MySQL error 1366: Incorrect integer value: '--5' for column 'students' at row 1"},
             {mona, {{"referer", "+-5"}}, "MySQL error 1366: Incorrect integer value: '+-5' for column 'referer' at row 1"},
             {mona, {{"country", "x"}, {"country) VALUES ('y'", "z"}},
              "MySQL error 1054: Unknown column 'country) VALUES ('y'' in 'field list'"},
             {mona, {{"password", ""}}, "MySQL error 1048: Column 'password' cannot be empty"},
             // No account and another's answer alike: neither has this client's session.
             {"99", {{"country", "x"}}, "error: sign in to this account first"},
             {"1 OR 1=1", {{"country", "x"}}, "error: the account id is not a number"},
         }) {
        EXPECT_EQ(Upload(c.id, c.fields), c.reply) << c.id;
    }
    // The refused empty password left the old one in force, and the refused new name left "Mona"
    // in place.
    EXPECT_EQ(Login("Mona", "pw"), mona);
    auto record = Download(mona);
    EXPECT_EQ(ValueOf(record, "id"), mona);
    EXPECT_EQ(ValueOf(record, "isactive"), "1");
    // Still the value of the first case: the later upload with "x" was refused for its unknown
    // column and wrote nothing, not even the valid field.
    EXPECT_EQ(ValueOf(record, "country"), "Spain");
    // The count from registration, untouched by the two refused texts for this field.
    EXPECT_EQ(ValueOf(record, "students"), "2");
    // Ole's id stood in a field of Mona's upload; his record must not have received her country.
    EXPECT_EQ(ValueOf(Download(ole), "country"), "Norway");
}

// The form of the id is checked before the session: "seven" and a missing id are told apart from a
// number, while a number without a session gets the same reply whether or not the account exists.
TEST_F(ServiceAccounts, DownloadErrors) {
    Start();
    EXPECT_EQ(Post("getaccountinfo.php", {{"id", "7"}}), "error: sign in to this account first");
    EXPECT_EQ(Post("getaccountinfo.php", {{"id", "seven"}}), "error: the account id is not a number");
    EXPECT_EQ(Post("getaccountinfo.php", {}), "error: the account id is not a number");
}

// Ids are drawn at random within what the client reads (a positive 32-bit integer), so one
// account's id tells nothing of the next one's.
TEST_F(ServiceAccounts, AccountIdsAreRandomPositive32BitNumbers) {
    Start();
    // Wider than the ids themselves, so that a value beyond 32 bits would reach the range checks
    // below instead of being cut to fit.
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 6; ++i) {
        const std::string id = RegisterParent("user" + std::to_string(i), "u" + std::to_string(i) + "@x.org", "pw");
        ids.push_back(std::stoll(id));
        // Also rules out the negative login replies -1 and -2, which are numbers too.
        EXPECT_GE(ids.back(), 1);
        EXPECT_LE(ids.back(), 2147483647);
    }
    // std::unique only finds equal neighbours, so it needs sorted values. The sorting is done on a
    // copy because the step count below depends on the order of registration.
    std::vector<std::int64_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    int steps = 0;  // consecutive ids one apart, as a counter would give
    for (std::size_t i = 1; i < ids.size(); ++i) steps += ids[i] - ids[i - 1] == 1;
    // A counter would give 5 steps for the 6 ids. One step is allowed, as two random ids may
    // happen to be neighbours.
    EXPECT_LT(steps, 2);
}

// The lookup returns one entry for each account whose field matches. Values that could identify
// somebody else are replaced, and columns that would reveal an account or a password are refused.
TEST_F(ServiceAccounts, SimilarAccountsListTheAskedFieldOfEveryMatch) {
    Start();
    // Full of characters with a meaning in form encoding, escapes or quoting. It matches only if
    // the service undoes both layers of encoding exactly once.
    const std::string device = "Tablet & Co: 50% \"blue\"/x";
    RegisterParent("Mona", "mona@example.org", "pw", {{"device", device}});
    RegisterParent("Ole", "ole@example.org", "pw", {{"device", "other"}});
    const std::string per = RegisterParent("Per Ås", "per@example.org", "pw", {{"device", device}});

    // Asks as Per in every call, so Per's own values are the ones that may appear in clear.
    auto similar = [&](const std::string& check, const std::string& value, const std::string& give) {
        // The client escapes all three before the form encoding adds its own; Per Ås asks.
        auto res = client_->Post("//getsimilaraccounts.php?&requiredForMobile=1", SessionOf(per),
                                 httplib::Params{{"fieldNameToCheck", ClientEscape(check)},
                                                 {"fieldValueToMatch", ClientEscape(value)},
                                                 {"fieldNameToReturn", ClientEscape(give)}});
        // This text equals none of the expected replies, so a lost connection fails the comparison
        // instead of dereferencing an empty result.
        return res ? res->body : std::string("(no response)");
    };
    // The asking account sees its own value; the others are counted
    // and stay anonymous.
    const std::string other = "(another account)";
    // Matches come in user name order; compared as sets, since the anonymous ones sort anywhere.
    auto sorted = [](const std::string& text) {
        std::vector<std::string> pieces;
        // The condition is <= so that an empty piece after a final separator is kept, and an empty
        // text gives one empty piece. After the last piece `start` lies beyond the end by the
        // length of the separator, which ends the loop.
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t end = text.find(kFields, start);
            if (end == std::string::npos) end = text.size();
            pieces.push_back(text.substr(start, end - start));
            start = end + kFields.size();
        }
        std::sort(pieces.begin(), pieces.end());
        return pieces;
    };
    using List = std::vector<std::string>;
    // The expected lists have to be in byte order as well: "(" sorts before capital letters, so
    // the anonymous entries come first.
    EXPECT_EQ(sorted(similar("device", device, "username")), (List{other, "Per Ås"}));
    EXPECT_EQ(sorted(similar("Device", device, "email")), (List{other, "per@example.org"}));
    // All three accounts were registered with Norway, so two entries are hidden and only Per's own
    // "Ann" is shown.
    EXPECT_EQ(sorted(similar("country", "Norway", "student1")), (List{other, other, "Ann"}));
    // Mona and Per match and both countries are given in clear. The two entries are equal, so no
    // sorting is needed.
    EXPECT_EQ(similar("device", device, "country"), "Norway" + kFields + "Norway");  // names nobody
    // A unique field would only tell whether an address or a name has an account here.
    EXPECT_EQ(similar("username", "ole", "id"), "error: accounts are not compared by username");
    EXPECT_EQ(similar("email", "ole@example.org", "country"), "error: accounts are not compared by email");
    // A client that never signed in learns no one's name.
    auto stranger = Stranger();
    // Ole is the one match for "other". His address is hidden, as a request without a session has
    // no value of its own to see.
    auto res = stranger->Post("//getsimilaraccounts.php?&requiredForMobile=1",
                              httplib::Params{{"fieldNameToCheck", "device"}, {"fieldValueToMatch", "other"},
                                              {"fieldNameToReturn", "email"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, other);
    // No match is an empty reply and not an error; the quoted condition in the next check matches
    // nothing because it is compared as plain text.
    EXPECT_EQ(similar("device", "nothing like it", "username"), "");
    EXPECT_EQ(similar("device", "' OR '1'='1", "username"), "");
    // Column names are checked against the known ones and never taken as SQL. The reply tells
    // which of the two was wrong: 'where clause' for the field compared, 'field list' for the
    // field returned.
    EXPECT_EQ(similar("device = device OR username", "x", "username"),
              "MySQL error 1054: Unknown column 'device = device OR username' in 'where clause'");
    EXPECT_EQ(similar("device", device, "(SELECT password FROM accounts)"),
              "MySQL error 1054: Unknown column '(SELECT password FROM accounts)' in 'field list'");
    // Refused on either side: returning the column would hand out passwords, and comparing by it
    // would show which accounts share one.
    EXPECT_EQ(similar("device", device, "password"), "error: passwords are neither compared nor returned");
    EXPECT_EQ(similar("password", Digest("pw"), "username"), "error: passwords are neither compared nor returned");
}

// Follows one reset from the request to the new password. The address contains a plus sign, which
// form encoding reads as a space unless it is escaped.
TEST_F(ServiceAccounts, PasswordResetMailsALinkThatSetsANewPassword) {
    Start();
    const std::string id = RegisterParent("Mona", "mona+kids@example.org", "old");

    auto request = [&](const std::string& email) {
        return Post("requestpasswordreset.php", {{"email", ClientEscape(email)}});
    };
    EXPECT_EQ(request("nobody@example.org"), "MySQL error: Could not find the specified email");
    EXPECT_EQ(request(""), "MySQL error: Could not find the specified email");
    EXPECT_EQ(request("mona+kids@example.org"), "success: a password reset link was mailed");

    auto mails = OutboxMails();
    // The two refused requests before must not have mailed anything, so exactly one entry is
    // expected.
    ASSERT_EQ(mails.size(), 1u);
    // The link lets anyone set the password: only the service's own user may read the outbox.
    EXPECT_EQ(std::filesystem::status(options_.outbox).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(mails[0]["kind"], "password-reset");
    EXPECT_EQ(mails[0]["to"], "mona+kids@example.org");
    const std::string link = mails[0]["link"];
    // rfind with position 0 can only match at the very start, so this is a prefix test.
    ASSERT_EQ(link.rfind(service_->BaseUrl() + "resetpassword.php?code=", 0), 0u) << link;
    // The 5 is the length of "code=", leaving the bare code.
    const std::string code = link.substr(link.find("code=") + 5);

    auto page = Get("/resetpassword.php?code=" + code);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The page has to carry the code in its form, or the post that sets the password could not
    // name it.
    EXPECT_NE(page->body.find("name=\"code\" value=\"" + code + "\""), std::string::npos);
    // The escapes decode to a quote and a script element, which would end the attribute the code
    // is written into. Such a text cannot be a code and is answered with 400.
    EXPECT_EQ(Get("/resetpassword.php?code=%22%3E%3Cscript%3E")->status, 400);

    auto reset = [&](const std::string& c, const std::string& password, const std::string& confirm) {
        return PostScript("resetpassword.php", {{"code", c}, {"password", password}, {"confirm", confirm}});
    };
    EXPECT_EQ(reset(code, "new one", "new 1")->status, 400);   // a typo keeps the link usable
    // Has the form of a code but was never issued, so the answer is 404 and not the 400 given for
    // malformed input.
    EXPECT_EQ(reset(std::string(64, 'a'), "new", "new")->status, 404);
    // The order matters: this comes after the mismatch, to show that the code survived it, and
    // before the last try, which finds it used up.
    auto done = reset(code, "new one", "new one");
    EXPECT_EQ(done->status, 200);
    EXPECT_EQ(done->body, "success: your password was changed");
    EXPECT_EQ(Login("Mona", "old"), "-2");
    EXPECT_EQ(Login("Mona", "new one"), id);
    EXPECT_EQ(reset(code, "again", "again")->status, 404);  // used up
}

TEST_F(ServiceAccounts, MailThatCannotBeWrittenIsReportedAsAPhpError) {
    // The parent folder does not exist, so the service cannot create the outbox file.
    options_.outbox = (folder_ / "no such folder" / "outbox.jsonl").string();
    Start();
    RegisterParent("Mona", "mona@example.org", "pw");
    EXPECT_EQ(Post("requestpasswordreset.php", {{"email", ClientEscape("mona@example.org")}}),
              "PHP error: Could not send the password reset mail");

    // Not the wording of a mail that failed: the client turns that into a doubt about the address.
    options_.outbox.clear();
    // A second Start() is needed for the emptied outbox option to take effect.
    Start();
    EXPECT_EQ(Post("requestpasswordreset.php", {{"email", ClientEscape("mona@example.org")}}),
              "PHP error: mail is not configured on this service");
}

TEST_F(ServiceAccounts, RequiredActivationHoldsLoginUntilTheMailedLinkIsOpened) {
    options_.requireActivation = true;
    Start();
    // The client claims to be active already; the -1 below shows that the claim is ignored.
    EXPECT_EQ(Register({{"username", "Mona"}, {"password", Digest("pw")}, {"email", "m@x.org"}, {"isactive", "TRUE"}}),
              "success: new account registered");
    // -1 means that name and password are right but the account still waits for its link.
    EXPECT_EQ(Login("Mona", "pw"), "-1");
    EXPECT_EQ(Login("Mona", "wrong"), "-2");  // a wrong password does not learn the account's state

    auto mails = OutboxMails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["kind"], "activation");
    EXPECT_EQ(mails[0]["to"], "m@x.org");
    const std::string link = mails[0]["link"];
    ASSERT_EQ(link.rfind(service_->BaseUrl() + "activate.php?code=", 0), 0u) << link;

    auto opened = Get("/activate.php?code=" + link.substr(link.find("code=") + 5));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status, 200);
    EXPECT_TRUE(opened->has_header("Set-Cookie"));  // opening the link signs in
    // A login that works answers a positive id, which sets it apart from both -1 and -2.
    EXPECT_GT(std::stoll(Login("Mona", "pw")), 0);
    // The link works once: a used code is unknown afterwards (404), whereas a text that cannot be
    // a code is malformed (400).
    EXPECT_EQ(Get("/activate.php?code=" + link.substr(link.find("code=") + 5))->status, 404);
    EXPECT_EQ(Get("/activate.php?code=nonsense")->status, 400);
}

// Without its mail the account could never be activated, yet it would block the name and the
// address, so the registration has to be undone.
TEST_F(ServiceAccounts, AnActivationMailThatCannotBeWrittenTakesTheRegistrationBack) {
    options_.requireActivation = true;
    options_.outbox = (folder_ / "no such folder" / "outbox.jsonl").string();
    Start();
    const Form mona = {{"username", "Mona"}, {"password", Digest("pw")}, {"email", "m@x.org"}};
    EXPECT_EQ(Register(mona), "PHP error: Could not send the activation mail");
    // The reply is -2 and not -1: the account is gone, not merely inactive.
    EXPECT_EQ(Login("Mona", "pw"), "-2");

    // The service keeps running and finds the folder on its next attempt, so a passing fault needs
    // no restart.
    std::filesystem::create_directories(folder_ / "no such folder");
    EXPECT_EQ(Register(mona), "success: new account registered");  // the name was not left taken
}

// The client computes this digest itself, so both sides have to agree on capital letters and on
// how characters outside ASCII are treated, or logins would fail.
TEST(ServiceDigests, IsUppercaseSha512OfTheTextAsAscii) {
    EXPECT_EQ(learning::PasswordHasher::ClientDigest("abc"),
              "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
              "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F");
    // Characters outside ASCII count as "?", one per 16-bit unit.
    EXPECT_EQ(learning::PasswordHasher::ClientDigest("a\xD8\xB9"), learning::PasswordHasher::ClientDigest("a?"));
    // Four bytes of UTF-8 stand for a character above U+FFFF. It takes two 16-bit units and so
    // counts as two question marks, while the two-byte letter before takes one.
    EXPECT_EQ(learning::PasswordHasher::ClientDigest("\xF0\x9F\x98\x80"), learning::PasswordHasher::ClientDigest("??"));
}

}  // namespace
}  // namespace service_test
