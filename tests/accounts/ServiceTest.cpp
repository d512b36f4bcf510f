// The account requests end to end against the reference learning service.
#include <memory>
#include <string>
#include <vector>

#include "ServiceFixture.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Login.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "accounts/Kelm_Preferences.h"

namespace accounts_test {
namespace {

using Methods = Kelm_MySQLFieldMethods;
using Record = std::shared_ptr<Kelm_AccountInfo>;

// Turns the callback-style account requests into plain calls, so a test can compare the reply text
// directly and go on to the next request.
class AccountServiceTest : public ServiceTest {
protected:
    // Hands `start` a callback to pass to a request, then steps frames until a reply is recorded.
    // One more frame runs before the check that no runner is left, since the reply can arrive
    // while its request is still finishing. With no reply the result is an empty string, which
    // keeps front() off an empty vector.
    std::string Call(const std::function<void(Kelm_ResultCallback)>& start) {
        Replies replies;
        start(replies.Callback());
        StepUntil([&] { return replies.Arrived(); });
        Frames(1);
        EXPECT_EQ(Runners(), 0u);
        return replies.texts.empty() ? std::string() : replies.texts.front();
    }

    // The field list comes from the service, so a record has to be filled in after this download.
    Record Form() {
        auto form = std::make_shared<Kelm_AccountInfo>();
        EXPECT_EQ(Call([&](auto cb) { Methods::TryToDownloadRegistrationForm(form, cb); }),
                  "Registration Form downloaded Successfully!");
        return form;
    }

    // Registers an account through the form and returns its id.
    int32_t Register(const std::string& username, const std::string& email, const std::string& password,
                     const std::string& country = "Chad") {
        auto form = Form();
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"username", username}, {"password", password}, {"email", email}, {"country", country},
                 {"students", "1"}, {"student1", "Kim"}}) {
            // A misspelt or absent field name shows up here, with its name, and not later as a
            // puzzling refusal from the service.
            EXPECT_TRUE(Methods::SetFieldValue(*form, name, value)) << name;
        }
        std::string message;
        // Password and email are passed again as their own confirmations, so the local check has
        // to pass before the form is sent.
        EXPECT_TRUE(Kelm_Login::CheckFields(*form, password, email, message)) << message;
        EXPECT_EQ(Call([&](auto cb) { Methods::TryToRegister(form, cb); }), "New account registered successfully!");
        // Registering replies with a fixed sentence, so the id is learned by signing in: a
        // successful login replies with the id as decimal text.
        const std::string id = Call([&](auto cb) { Methods::TryToLogin(username, password, cb); });
        EXPECT_FALSE(Kelm_ErrorHandling::IsAnError(id)) << id;
        return std::stoi(id);
    }
};

TEST_F(AccountServiceTest, RegistrationFormListsTheParentAccountFields) {
    auto form = Form();
    for (const char* name : {"id", "username", "password", "email", "country", "students", "marketing", "referer",
                             "device", "student1", "student5", "avatar3", "studentActive5", "custominfo", "isactive"}) {
        // Index 0 is a valid position, so a field counts as found from 0 upwards.
        EXPECT_GE(Methods::GetIndex(form->fields, name), 0) << name;
    }
    EXPECT_EQ(Methods::GetField(form->fields, "id")->type, Kelm_MySQLFieldType::Int);
    EXPECT_EQ(Methods::GetField(form->fields, "custominfo")->type, Kelm_MySQLFieldType::LongText);
    EXPECT_TRUE(Methods::GetField(form->fields, "username")->mustBeUnique);
}

// Ann and bob live in Chad and cyd in Peru, which gives the search by country at the end one
// account to find and one to leave out.
TEST_F(AccountServiceTest, RegisterLoginDownloadUploadAndFindSimilar) {
    const int32_t id = Register("ann", "ann@example.com", "pässword");
    Register("bob", "bob@example.com", "other", "Chad");
    Register("cyd", "cyd@example.com", "other", "Peru");

    EXPECT_EQ(Call([](auto cb) { Methods::TryToLogin("ann", "wrong", cb); }), "Error: Invalid Username / Password");
    auto again = Form();
    // The email is new and just the user name is taken, so the refusal can come from nothing but
    // the name.
    Methods::SetFieldValue(*again, "username", "ann");
    Methods::SetFieldValue(*again, "password", "x");
    Methods::SetFieldValue(*again, "email", "new@example.com");
    EXPECT_EQ(Call([&](auto cb) { Methods::TryToRegister(again, cb); }),
              "Error: There is an existing account with that Username");

    // The record starts without a form: the download itself has to supply the fields that are read
    // below.
    auto record = std::make_shared<Kelm_AccountInfo>();
    EXPECT_EQ(Call([&](auto cb) { Methods::TryToDownload(record, id, cb); }),
              "Account Info downloaded successfully for user with id " + std::to_string(id));
    // The capital U is deliberate: the form test finds this field as "username", so lookup by name
    // must not depend on case.
    EXPECT_EQ(Methods::GetFieldValue(*record, "Username"), "ann");
    EXPECT_EQ(Methods::GetFieldValue(*record, "student1"), "Kim");
    EXPECT_EQ(record->customInfo->playerClass, Kelm_PlayerClass::Mage);

    // Values that need escaping, and custom info, survive the round trip.
    Methods::SetFieldValue(*record, "country", "Antigua & Barbuda");
    // In URL-encoded text a bare & would end the value and a bare + would be read as a space,
    // while ë is two bytes in UTF-8. Each of them breaks if either side skips its escaping.
    Methods::SetFieldValue(*record, "student2", "Zoë + Li");
    record->customInfo->playerClass = Kelm_PlayerClass::Warrior;
    EXPECT_EQ(Call([&](auto cb) { Methods::TryToUpload(record, id, cb); }),
              "Account Info uploaded successfully for user with id " + std::to_string(id));
    // Reading into a second record proves that the values came back from the service and are not
    // the ones just set locally.
    auto fresh = std::make_shared<Kelm_AccountInfo>();
    Call([&](auto cb) { Methods::TryToDownload(fresh, id, cb); });
    EXPECT_EQ(Methods::GetFieldValue(*fresh, "country"), "Antigua & Barbuda");
    EXPECT_EQ(Methods::GetFieldValue(*fresh, "student2"), "Zoë + Li");
    EXPECT_EQ(fresh->customInfo->playerClass, Kelm_PlayerClass::Warrior);
    // The upload kept the password.
    EXPECT_EQ(Call([](auto cb) { Methods::TryToLogin("ann", "pässword", cb); }), std::to_string(id));

    auto similar = std::make_shared<std::vector<std::string>>();
    // This changes the local record and is not uploaded, so the stored country is still Antigua &
    // Barbuda. Getting bob back shows that the search goes by the value in the record it is given.
    Methods::SetFieldValue(*fresh, "country", "Chad");
    EXPECT_EQ(Call([&](auto cb) { Methods::TryToGetSimilar(fresh, "country", "username", similar, cb); }),
              "Successfully downloaded Accounts with same value in country as user with id " + std::to_string(id));
    EXPECT_EQ(*similar, std::vector<std::string>{"bob"});

    // No account has the id 999, as three were registered in a new database. rfind with position 0
    // tests for a prefix, and this one has a small e, unlike the "Error: " replies above.
    EXPECT_EQ(Call([](auto cb) { Methods::TryToDownload(std::make_shared<Kelm_AccountInfo>(), 999, cb); })
                  .rfind("error: ", 0),
              0u);
}

TEST_F(AccountServiceTest, PasswordRecoveryFindsTheAccountByEmail) {
    Register("ann", "ann+kids@example.com", "pw");
    EXPECT_EQ(Call([](auto cb) { Methods::TryToRecoverPassword("ann+kids@example.com", cb); }),
              "Emailed password reset link!");
    EXPECT_EQ(Call([](auto cb) { Methods::TryToRecoverPassword("nobody@example.com", cb); }),
              "Error: Could not find an account with that email");
}

TEST_F(AccountServiceTest, AnAccountAwaitingActivationIsInactive) {
    // SetUp has already started a service without activation. This one replaces it with an empty
    // database, so the form is downloaded afterwards.
    StartService(true);
    auto form = Form();
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"username", "ann"}, {"password", "pw"}, {"email", "ann@example.com"}}) {
        Methods::SetFieldValue(*form, name, value);
    }
    EXPECT_EQ(Call([&](auto cb) { Methods::TryToRegister(form, cb); }), "New account registered successfully!");
    // Registration gives the usual success reply, and the wait for activation first shows at
    // login. Name and password are correct here, so the refusal is about the account's state.
    EXPECT_EQ(Call([](auto cb) { Methods::TryToLogin("ann", "pw", cb); }),
              "Error: Account is Inactive - Please check your emails.");
}

TEST_F(AccountServiceTest, SignUpCheckFollowsTheEmailSwitch) {
    auto form = Form();
    Methods::SetFieldValue(*form, "username", "ann");
    Methods::SetFieldValue(*form, "password", "pw");
    Methods::SetFieldValue(*form, "email", "not an address");
    struct Case {
        bool askForEmail;
        std::string password, email, emailConfirm, message;
    };
    // In each case `password` and `emailConfirm` are what was typed a second time, and an empty
    // message means the check passes. With the switch off, a malformed email and an empty
    // confirmation go through. With it on, two equal but malformed addresses are called invalid,
    // two valid ones that differ are called a mismatch, and an empty one gets its own message
    // although both entries agree.
    const std::vector<Case> cases = {
        {false, "pw", "not an address", "", ""},
        {false, "other", "not an address", "", "Passwords must match..!"},
        {true, "pw", "not an address", "not an address", "Invalid email..!"},
        {true, "pw", "ann@example.com", "ann@example.org", "Emails must match..!"},
        {true, "pw", "ann@example.com", "ann@example.com", ""},
        {true, "pw", "", "", "Email can not be empty!"},
    };
    for (const auto& c : cases) {
        Kelm_Preferences::askUserForEmail(c.askForEmail);
        Methods::SetFieldValue(*form, "email", c.email);
        // Starts out non-empty so that the passing cases prove CheckFields clears the message.
        std::string message = "stale";
        EXPECT_EQ(Kelm_Login::CheckFields(*form, c.password, c.emailConfirm, message), c.message.empty());
        EXPECT_EQ(message, c.message);
    }
    // Has a password field but no email field. The last case above left the email switch on, and
    // the first check below relies on that to report a missing field.
    Kelm_AccountInfo noEmail;
    noEmail.fields = {Kelm_MySQLField("password", "pw", Kelm_MySQLFieldType::Varchar, false, false, "")};
    std::string message;
    EXPECT_FALSE(Kelm_Login::CheckFields(noEmail, "pw", "", message));
    EXPECT_EQ(message, "Account info not set up correctly..! Missing fields..!");
    // With the switch off the same record is complete, as the email field is no longer needed.
    Kelm_Preferences::askUserForEmail(false);
    EXPECT_TRUE(Kelm_Login::CheckFields(noEmail, "pw", "", message));
    // Without a password field the check fails even with the switch off.
    noEmail.fields.clear();
    EXPECT_FALSE(Kelm_Login::CheckFields(noEmail, "", "", message));
    EXPECT_EQ(message, "Account info not set up correctly..! Missing fields..!");
}

// The pairs sit on both sides of the pattern's limits. A last label of four letters passes, while
// one letter or six fail. Four numbers after the @ pass and three fail. Dots may separate parts of
// the local name but may neither lead it nor stand side by side.
TEST(AccountsEmailPattern, AcceptsWhatTheSignUpScreenAccepts) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"ann@example.com", true},
        {"ann.lee+kids@mail.example.info", true},
        {"o'brien!#$%&*/=?^_`{|}~-@x-y.org", true},
        {"\xd0\xb8\xd0\xbc\xd1\x8f@example.com", true},  // a Cyrillic local part
        {"ann@192.168.0.1", true},
        {"ann@example.museum", false},  // last label longer than four letters
        {"ann@example.c", false},
        {"ann..lee@example.com", false},
        {".ann@example.com", false},
        {"ann lee@example.com", false},
        {"ann@", false},
        {"@example.com", false},
        {"ann@1.2.3", false},
    };
    for (const auto& [email, valid] : cases) EXPECT_EQ(Kelm_Login::IsValidEmail(email), valid) << email;
}

// Works on stored settings alone, so it builds on the base fixture and starts no service.
class AccountPreferencesTest : public AccountsTest {};

// The keys are deleted first so that each getter has to take its first-read path, which returns
// false and also stores that value.
TEST_F(AccountPreferencesTest, StoredSwitchesAreWrittenWhenFirstRead) {
    for (auto key : {Kelm_Preferences::askUserForEmailKey, Kelm_Preferences::requireEmailActivationKey,
                     Kelm_Preferences::overrideExistingTablesKey}) {
        engine::Settings::DeleteKey(key);
    }
    EXPECT_FALSE(Kelm_Preferences::askUserForEmail());
    EXPECT_FALSE(Kelm_Preferences::requireEmailActivation());
    EXPECT_FALSE(Kelm_Preferences::overrideExistingTables());
    for (auto key : {Kelm_Preferences::askUserForEmailKey, Kelm_Preferences::requireEmailActivationKey,
                     Kelm_Preferences::overrideExistingTablesKey}) {
        EXPECT_TRUE(engine::Settings::HasKey(key));
        // The fallback 7 would come back if nothing were stored, so 0 proves that the getter wrote
        // the value.
        EXPECT_EQ(engine::Settings::GetInt(key, 7), 0);
    }
    // The two switches are tied together: requiring activation turns on asking for an email, and
    // turning that off again drops the activation requirement.
    Kelm_Preferences::requireEmailActivation(true);
    EXPECT_TRUE(Kelm_Preferences::askUserForEmail());
    Kelm_Preferences::askUserForEmail(false);
    EXPECT_FALSE(Kelm_Preferences::requireEmailActivation());
    Kelm_Preferences::overrideExistingTables(true);
    EXPECT_EQ(engine::Settings::GetInt(Kelm_Preferences::overrideExistingTablesKey), 1);
    // The email switch is off at this point, and password recovery reads back as false although it
    // was just set to true.
    Kelm_Preferences::enablePasswordRecovery(true);
    EXPECT_FALSE(Kelm_Preferences::enablePasswordRecovery());
}

}  // namespace
}  // namespace accounts_test
