/*
 * Runs login, form download, registration and password recovery as coroutines against the account
 * service, and checks a filled-in form locally. Each request first needs a service location, then
 * waits for the web request to end, handles a transport failure, and finally sorts the reply body.
 * Every path reports exactly once through resultCallback, with a text that IsAnError can classify.
 * The callback is called without a test, so it must not be empty.
 */
#include "accounts/Kelm_Login.h"

#include <utility>

#include "accounts/AccountRequest.h"
#include "accounts/AccountText.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldHelper.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "accounts/Kelm_Preferences.h"
#include "accounts/UrlEscape.h"
#include "engine/core/Log.h"
#include "engine/data/Numbers.h"
#include "engine/data/Regex.h"

namespace {

constexpr std::string_view kCouldNotConnect = "Error: Could not connect. Please try again later!";

// The transport's own failure texts ("Couldn't connect to server", "HTTP/1.1 503 Service
// Unavailable") mostly lack the word callers test for, which would make a failed request
// read as a success; such a text is marked as an error and otherwise passed on as it is.
std::string TransportFailure(const std::string& platformError) {
    if (Kelm_ErrorHandling::IsAnError(platformError)) return platformError;
    return "Error: " + platformError;
}

}  // namespace

// Parameters are taken by value because the coroutine outlives the call: references could dangle
// once it suspends.
engine::Routine Kelm_Login::TryToLogin(std::string username, std::string password, Kelm_ResultCallback resultCallback,
                                       std::optional<std::string> hostUrl) {
    const std::string location = account_request::Location(hostUrl);
    if (location.empty()) {
        resultCallback(std::string(account_request::kNoLocation));
        co_return;
    }
    const std::string address = account_request::Address(location, loginPhp);
    engine::web::Form form;
    form.Add("username", std::move(username));
    // Registration and the account panel's upload apply the same hash, so the three must change
    // together or stored passwords stop matching.
    form.Add("password", Kelm_Methods::Hash(password));
    auto request = engine::web::Request::PostForm(address, form);
    co_await engine::Until(request.EndedCondition());

    if (request.Failed()) {
        engine::Log::Info("WWW url:\n" + address);
        engine::Log::Info("WWW Error:\n" + request.Error());
        resultCallback(std::string(kCouldNotConnect));
        co_return;
    }
    const std::string& body = request.Text();
    // The order matters: "-1" and "-2" would also parse as numbers, so they are tested before the
    // account id. A body of "42" is passed on as it is for the caller to parse; anything
    // unrecognised, such as an HTML page, is reported as a failed connection.
    if (Kelm_ErrorHandling::IsAnError(body)) {
        resultCallback(Kelm_ErrorHandling::HandleError(body));
    } else if (body == "-1") {
        resultCallback("Error: Account is Inactive - Please check your emails.");
    } else if (body == "-2") {
        resultCallback("Error: Invalid Username / Password");
    } else if (engine::data::ParseInt32(body)) {
        resultCallback(body);
    } else {
        resultCallback(std::string(kCouldNotConnect));
    }
}

engine::Routine Kelm_Login::TryToDownloadRegistrationForm(std::shared_ptr<Kelm_AccountInfo> registrationForm,
                                                          Kelm_ResultCallback resultCallback,
                                                          std::optional<std::string> hostUrl) {
    const std::string location = account_request::Location(hostUrl);
    if (location.empty()) {
        resultCallback(std::string(account_request::kNoLocation));
        co_return;
    }
    // Without a record to fill in, the form would be downloaded only to be dropped.
    if (!registrationForm) {
        resultCallback("error: no registration form record to fill in");
        co_return;
    }
    auto request = engine::web::Request::Get(account_request::Address(location, getRegFormPhP));
    co_await engine::Until(request.EndedCondition());

    if (request.Failed()) {
        resultCallback(TransportFailure(request.Error()));
        co_return;
    }
    const std::string& body = request.Text();
    const std::string lower = accounts_text::Lower(body);
    // Stricter than the other requests, which look for "error" alone: a body with a warning in it
    // is not read as a form.
    if (accounts_text::Contains(lower, "error") || accounts_text::Contains(lower, "warning")) {
        resultCallback(Kelm_ErrorHandling::HandleError(body));
        co_return;
    }
    auto form = Kelm_Methods::ToAccountInfo(body);
    if (!form) {
        resultCallback("error: the registration form could not be read: " + form.error());
        co_return;
    }
    // Replaced only after the whole body has been read, so a failed download keeps the previous
    // form. The record object stays the same for those who share it, but pointers to its old
    // fields no longer hold; Kelm_CanvasUI rebuilds its rows in the callback that follows.
    registrationForm->fields = std::move(form->fields);
    resultCallback("Registration Form downloaded Successfully!");
}

engine::Routine Kelm_Login::TryToRegister(std::shared_ptr<Kelm_AccountInfo> newAccountInfo,
                                          Kelm_ResultCallback resultCallback, std::optional<std::string> hostUrl) {
    const std::string location = account_request::Location(hostUrl);
    if (location.empty()) {
        resultCallback(std::string(account_request::kNoLocation));
        co_return;
    }
    if (!newAccountInfo) {
        resultCallback("error: no account record to register");
        co_return;
    }
    const std::string address = account_request::Address(location, registerPhp);
    Kelm_AccountInfo& record = *newAccountInfo;
    Kelm_MySQLFieldMethods::SetFieldValue(
        record, "password", Kelm_Methods::Hash(Kelm_MySQLFieldMethods::GetFieldValue(record, "password").value_or("")));
    // The result tells whether the form has an "isactive" field at all, and that alone decides the
    // requireEmailActivation value sent below.
    const bool hasActiveFlag = Kelm_MySQLFieldMethods::SetFieldValue(record, "isactive", "TRUE");
    // Must come before the record is turned into text, so the custom info is part of what is
    // posted.
    Kelm_MySQLFieldMethods::SerializeCustomInfo(record);

    engine::web::Form form;
    form.Add("newAccountInfo", Kelm_Methods::AccInfoToString(record, false).value_or(""));
    form.Add("requireEmailActivation", hasActiveFlag ? "true" : "false");
    auto request = engine::web::Request::PostForm(address, form);
    co_await engine::Until(request.EndedCondition());

    if (request.Failed()) {
        resultCallback(std::string(kCouldNotConnect));
        co_return;
    }
    const std::string& body = request.Text();
    // Errors are tested first, so a reply containing both "error" and "success" counts as a
    // failure. One with neither also fails: success has to be stated.
    if (Kelm_ErrorHandling::IsAnError(body)) {
        resultCallback(Kelm_ErrorHandling::HandleError(body));
    } else if (accounts_text::Contains(accounts_text::Lower(body), "success")) {
        resultCallback("New account registered successfully!");
    } else {
        resultCallback("Error: Could not register new account");
    }
}

engine::Routine Kelm_Login::TryToRecoverPassword(std::string email, Kelm_ResultCallback resultCallback,
                                                 std::optional<std::string> hostUrl) {
    const std::string location = account_request::Location(hostUrl);
    if (location.empty()) {
        resultCallback(std::string(account_request::kNoLocation));
        co_return;
    }
    engine::web::Form form;
    form.Add("email", UrlEscape(email));
    auto request = engine::web::Request::PostForm(account_request::Address(location, passResetPhp), form);
    co_await engine::Until(request.EndedCondition());

    if (request.Failed()) {
        // Passes the transport's own text on, where login and registration show a fixed message.
        resultCallback(TransportFailure(request.Error()));
        co_return;
    }
    const std::string& body = request.Text();
    if (Kelm_ErrorHandling::IsAnError(body)) {
        resultCallback(Kelm_ErrorHandling::HandleError(body));
    } else if (accounts_text::Contains(accounts_text::Lower(body), "success")) {
        resultCallback("Emailed password reset link!");
    } else {
        resultCallback("Error: Could not email password reset link");
    }
}

// Stops at the first problem and describes it in errorMessage. The field rules come first, then
// missing fields, then the password match, then the email. The confirmations are compared exactly,
// including case.
bool Kelm_Login::CheckFields(const Kelm_AccountInfo& regInfo, std::string_view passwordConfirm,
                             std::string_view emailConfirm, std::string& errorMessage) {
    errorMessage.clear();
    if (!Kelm_MySQLFieldHelper::CheckMySQLFields(regInfo.fields, errorMessage)) return false;

    const auto password = Kelm_MySQLFieldMethods::GetFieldValue(regInfo, "password");
    const auto email = Kelm_MySQLFieldMethods::GetFieldValue(regInfo, "email");
    const bool askForEmail = Kelm_Preferences::askUserForEmail();
    // Email is needed only when the preferences ask for it. This test also guarantees that the
    // dereferences of password and email below have a value behind them.
    if (!password || (askForEmail && !email)) {
        errorMessage = "Account info not set up correctly..! Missing fields..!";
        return false;
    }
    if (*password != passwordConfirm) {
        errorMessage = "Passwords must match..!";
        return false;
    }
    // An empty email skips both the format and the match test.
    if (askForEmail && !email->empty()) {
        if (!IsValidEmail(*email)) {
            errorMessage = "Invalid email..!";
            return false;
        }
        if (*email != emailConfirm) {
            errorMessage = "Emails must match..!";
            return false;
        }
    }
    return true;
}

bool Kelm_Login::IsValidEmail(std::string_view email) {
    // Compiled once, on the first call; if that failed, every address would be rejected. After the
    // "@" comes either a dotted name whose last part has two to four letters, so "com" passes and
    // a six-letter ending does not, or four dotted groups of one to three digits.
    static const auto pattern = engine::data::Regex::Compile(
        R"(^[\w!#$%&'*+\-/=?\^_`{|}~]+(\.[\w!#$%&'*+\-/=?\^_`{|}~]+)*@((([\-\w]+\.)+[a-zA-Z]{2,4})|(([0-9]{1,3}\.){3}[0-9]{1,3}))$)");
    return pattern && pattern->FullMatch(email);
}
