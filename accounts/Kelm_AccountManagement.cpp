/*
 * Runs the account requests as routines that check their input, post a form, wait for the reply
 * and report through a callback. Each path calls the callback exactly once, and its text is the
 * only sign of success or failure. The record and the result list are shared with the caller, who
 * sees the changes made to them directly. All parameters are taken by value, because the routine
 * goes on after the caller's own variables may be gone.
 */
#include "accounts/Kelm_AccountManagement.h"

#include <utility>

#include "accounts/AccountRequest.h"
#include "accounts/AccountText.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/UrlEscape.h"
#include "engine/web/Request.h"

// Checks location and record before sending, then reads the reply into a separate record. Up to
// that point the caller's record is untouched, so a failed request or an unreadable reply leaves
// its old fields in place.
engine::Routine Kelm_AccountManagement::TryToDownloadAccountInfoFromDb(int32_t id,
                                                                       std::shared_ptr<Kelm_AccountInfo> accountInfo,
                                                                       Kelm_ResultCallback callback,
                                                                       std::optional<std::string> phpScriptsLocation) {
    const std::string location = account_request::Location(phpScriptsLocation);
    if (location.empty()) {
        callback(std::string(account_request::kNoLocation));
        co_return;
    }
    if (!accountInfo) {
        callback("error: no account record to download into");
        co_return;
    }
    engine::web::Form form;
    form.Add("id", UrlEscape(std::to_string(id)));
    auto request = engine::web::Request::PostForm(account_request::Address(location, getAccountInfoPhp), form);
    co_await engine::Until(request.EndedCondition());

    const std::string& body = request.Text();
    // A request can end well and still carry an error text from the service, so the body is tested
    // as well as the transfer.
    if (request.Failed() || Kelm_ErrorHandling::IsAnError(body)) {
        callback("error: " + body);
        co_return;
    }
    auto downloaded = Kelm_Methods::ToAccountInfo(body);
    if (!downloaded) {
        callback("error: the account record could not be read: " + downloaded.error());
        co_return;
    }
    accountInfo->fields = std::move(downloaded->fields);
    // Has to follow the new fields, since the custom info is read out of the "custominfo" field
    // among them.
    Kelm_MySQLFieldMethods::DeSerializeCustomInfo(*accountInfo);
    callback("Account Info downloaded successfully for user with id " + std::to_string(id));
}

// Turns the record into one text, posts it with the id and accepts the upload only if the service
// confirms it. The wait comes after the text is built, so changes made to the record while the
// request is under way are not sent.
engine::Routine Kelm_AccountManagement::TryToUploadAccountInfoToDb(int32_t id,
                                                                   std::shared_ptr<Kelm_AccountInfo> accountInfo,
                                                                   Kelm_ResultCallback callback,
                                                                   std::optional<std::string> phpScriptsLocation) {
    const std::string location = account_request::Location(phpScriptsLocation);
    if (location.empty()) {
        callback(std::string(account_request::kNoLocation));
        co_return;
    }
    if (!accountInfo) {
        callback("error: no account record to upload");
        co_return;
    }
    const std::string address = account_request::Address(location, setAccountInfoPhp);
    // Must come before the record is turned into text, or the upload would carry the old custom
    // info. The field stays rewritten even if a later check stops the upload.
    if (!Kelm_MySQLFieldMethods::SerializeCustomInfo(*accountInfo)) {
        callback("error: the account record has no custom info or no \"custominfo\" field; nothing was uploaded");
        co_return;
    }
    // No text comes back when a required field is empty, and nothing is posted then.
    const auto info = Kelm_Methods::AccInfoToString(*accountInfo, true);
    if (!info) {
        callback("error: a required field of the account record is empty; nothing was uploaded");
        co_return;
    }
    engine::web::Form form;
    form.Add("id", UrlEscape(std::to_string(id)));
    form.Add("info", *info);
    auto request = engine::web::Request::PostForm(address, form);
    co_await engine::Until(request.EndedCondition());

    // A failed transfer is reported with the request's own error text; the cases below use the
    // body the service sent.
    if (request.Failed()) {
        callback("error: " + request.Error());
        co_return;
    }
    const std::string& body = request.Text();
    // Errors are tested first, so a reply holding both an error and the word "success" counts as
    // failed. The word is matched in lower case: "Success" and "SUCCESS" confirm the upload, while
    // an unrelated or empty reply does not.
    if (Kelm_ErrorHandling::IsAnError(body)) {
        callback("error: " + body);
    } else if (accounts_text::Contains(accounts_text::Lower(body), "success")) {
        callback("Account Info uploaded successfully for user with id " + std::to_string(id));
    } else {
        callback("error: the service did not confirm the upload: " + body);
    }
}

// Asks the service for accounts that share this record's value in one field and collects another
// field of theirs. The record itself is only read.
engine::Routine Kelm_AccountManagement::TryToGetSimilarAccounts(
    std::shared_ptr<Kelm_AccountInfo> accountInfo, std::string fieldNameToCheck, std::string fieldNameToReturn,
    std::shared_ptr<std::vector<std::string>> similarAccountsInfo, Kelm_ResultCallback callback,
    std::optional<std::string> phpScriptsLocation) {
    const std::string location = account_request::Location(phpScriptsLocation);
    if (location.empty()) {
        callback(std::string(account_request::kNoLocation));
        co_return;
    }
    if (!accountInfo || !similarAccountsInfo) {
        callback("error: no account record or result list for the similar accounts");
        co_return;
    }
    const auto valueToMatch = Kelm_MySQLFieldMethods::GetFieldValue(*accountInfo, fieldNameToCheck);
    // Both fields must exist in the record, although only the first one's value is sent; the
    // second serves as a check of its name. If both are absent, the message names
    // fieldNameToCheck.
    if (!valueToMatch || !Kelm_MySQLFieldMethods::GetFieldValue(*accountInfo, fieldNameToReturn)) {
        callback("error: the account record has no field \"" + (valueToMatch ? fieldNameToReturn : fieldNameToCheck) +
                 "\"");
        co_return;
    }
    // An existing but empty field is refused separately, as there is no value to search for.
    if (valueToMatch->empty()) {
        callback("error: the field \"" + fieldNameToCheck + "\" is empty; there is nothing to match");
        co_return;
    }
    engine::web::Form form;
    form.Add("fieldNameToCheck", UrlEscape(fieldNameToCheck));
    form.Add("fieldValueToMatch", UrlEscape(*valueToMatch));
    form.Add("fieldNameToReturn", UrlEscape(fieldNameToReturn));
    auto request = engine::web::Request::PostForm(account_request::Address(location, getSimilarAccountsPhp), form);
    co_await engine::Until(request.EndedCondition());

    const std::string& body = request.Text();
    if (request.Failed() || Kelm_ErrorHandling::IsAnError(body)) {
        callback("error: " + body);
        co_return;
    }
    // The list is cleared only after the reply has passed its checks, so earlier results survive a
    // failure and never mix with new ones.
    similarAccountsInfo->clear();
    // Empty pieces are dropped, so a separator at the end of the reply adds no blank entry. Order
    // and repeated values are kept as sent.
    for (auto& piece : accounts_text::Split(body, Kelm_Methods::fieldsSeparator, true)) {
        similarAccountsInfo->push_back(std::move(piece));
    }
    // The id only completes the message; it is not sent with the request.
    callback("Successfully downloaded Accounts with same value in " + fieldNameToCheck + " as user with id " +
             Kelm_MySQLFieldMethods::GetFieldValue(accountInfo->fields, "id"));
}
