/*
 * Writes the account screen's values into the record, uploads it and, on success, starts a
 * leaderboard update. Inputs follow two rules: empty country, username, email or password keeps
 * what the record holds, while the student count, marketing choice and student slots are
 * overwritten each time. OnEnter runs in a fixed order of check, log, edit and upload, and the
 * action finishes in the reply.
 */
#include "accounts/UploadAccountInfoAction.h"

#include <string>

#include "accounts/AccountActionInputs.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/core/Log.h"
#include "engine/data/Numbers.h"
#include "progress/LeaderboardController.h"

namespace pellowen::Action {

UploadAccountInfoAction::UploadAccountInfoAction() {
    Bind("accountId", accountId);
    Bind("accountInfo", accountInfo);
    Bind("country", country);
    Bind("email", email);
    Bind("username", username);
    Bind("password", password);
    Bind("students", students);
    Bind("marketing", marketing);
    // Array index 0 is bound as "studentName1", so the names run from 1 to 5.
    for (size_t i = 0; i < 5; ++i) Bind("studentName" + std::to_string(i + 1), studentName[i]);
    for (size_t i = 0; i < 5; ++i) Bind("studentActive" + std::to_string(i + 1), studentActive[i]);
    for (size_t i = 0; i < 5; ++i) Bind("avatar" + std::to_string(i + 1), avatar[i]);
    Bind("isError", isError);
}

void UploadAccountInfoAction::Reset() {
    accountId = country = email = username = password = marketing = {};
    accountInfo = {};
    students = {};
    studentName = avatar = {};
    studentActive = {};
    isError = {};
}

void UploadAccountInfoAction::OnEnter() {
    engine::Log::Info("accountInfo.Value: " + detail::Describe(accountInfo) + " accountid: " + accountId.Value());
    const auto record = detail::RecordOf(accountInfo);
    // Checked before anything is edited, so that a bad id leaves the shared record as it was.
    const auto id = engine::data::ParseInt32(accountId.Value());
    // A missing record or an id that is not a number ends the action with isError set and no
    // request sent.
    if (!record || accountId.IsNone() || !id) {
        isError.Set(true);
        Finish();
        return;
    }

    // The password (typed or digested) never goes to the log.
    engine::Log::Info("==== Update Account Start ====");
    engine::Log::Info("Account id: " + accountId.Value());
    engine::Log::Info("Username: " + username.Value());
    engine::Log::Info("Email: " + email.Value());
    engine::Log::Info("Country: " + country.Value());
    engine::Log::Info("Students: " + std::to_string(students.Value()));
    engine::Log::Info("Marketing: " + marketing.Value());
    for (size_t i = 0; i < 5; ++i) {
        engine::Log::Info("Student " + std::to_string(i + 1) + ": " + studentName[i].Value() +
                          " Active: " + (studentActive[i].Value() ? "True" : "False"));
    }
    engine::Log::Info("==== Update Account End ====");

    auto set = [&](const std::string& name, std::string value) {
        Kelm_MySQLFieldMethods::SetFieldValue(*record, name, std::move(value));
    };
    // An input left empty means no change, so it does not wipe the stored value.
    if (!country.Value().empty()) set("country", country.Value());
    if (!username.Value().empty()) set("username", username.Value());
    if (!email.Value().empty()) set("email", email.Value());
    set("students", std::to_string(students.Value()));
    // The hash goes into the record in place of the typed text; hashing an empty input would
    // replace the stored password.
    if (!password.Value().empty()) set("password", Kelm_Methods::Hash(password.Value()));
    set("marketing", marketing.Value() == "True" ? "1" : "0");
    // For i = 2 this fills "student3", "avatar3" and "studentActive3". Empty inputs do not keep
    // the old values here: the name becomes a single space and the avatar the default code.
    for (size_t i = 0; i < 5; ++i) {
        const std::string slot = std::to_string(i + 1);
        set("student" + slot, studentName[i].Value().empty() ? " " : studentName[i].Value());
        set("avatar" + slot, avatar[i].Value().empty() ? "0,0,0,0,0" : avatar[i].Value());
        set("studentActive" + slot, studentActive[i].Value() ? "1" : "0");
    }

    // The id is copied into the callback, so the leaderboard update uses the account that was
    // uploaded even if accountId changes before the reply.
    Kelm_MySQLFieldMethods::TryToUpload(record, *id, reply_.Wrap(*this, [this, idText = accountId.Value()](
                                                                 const std::string& m) {
        // A failed upload starts no leaderboard update.
        if (Kelm_ErrorHandling::IsAnError(m)) {
            isError.Set(true);
        } else {
            isError.Set(false);
            // Runs on the graph itself so that it goes on after this state is left.
            Fsm().StartRoutine(pellowen::LeaderboardController::UpdateInfo(
                idText, [](const std::optional<std::string>&) { return true; }));
        }
        // Reached after success and failure alike; it does not wait for the leaderboard routine.
        Finish();
    }));
}

}  // namespace pellowen::Action
