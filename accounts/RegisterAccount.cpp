/*
 * Copies the bound inputs into the record held by accountInfo, then passes that record to
 * TryToRegister. The action stays unfinished until the reply comes, except when input or record is
 * missing. The referral count comes from UpdateRefererCount, not from an input.
 */
#include "accounts/RegisterAccount.h"

#include <string>

#include "accounts/AccountActionInputs.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "social/UpdateRefererCount.h"

namespace pellowen::Action {

RegisterAccount::RegisterAccount() {
    Bind("accountInfo", accountInfo);
    Bind("username", username);
    Bind("email", email);
    Bind("password", password);
    Bind("country", country);
    Bind("students", students);
    // Slots are numbered from 1 in the names and from 0 in the array: "student1" is student[0].
    for (size_t i = 0; i < 5; ++i) Bind("student" + std::to_string(i + 1), student[i]);
    Bind("marketing", marketing);
    Bind("device", device);
    Bind("message", message);
    Bind("isSuccess", isSuccess);
}

void RegisterAccount::Reset() {
    accountInfo = {};
    username = email = password = country = device = message = {};
    students = {};
    student = {};
    marketing = isSuccess = {};
}

void RegisterAccount::OnEnter() {
    // Finishes without touching message or isSuccess.
    if (accountInfo.IsNone() || username.Value().empty() || email.Value().empty()) {
        Finish();
        return;
    }
    const auto record = detail::RecordOf(accountInfo);
    // Unlike empty input, an unusable record is reported through both outputs.
    if (!record) {
        message.Set("error: no registration form to fill in");
        isSuccess.Set(false);
        Finish();
        return;
    }
    auto set = [&](const std::string& name, std::string value) {
        Kelm_MySQLFieldMethods::SetFieldValue(*record, name, std::move(value));
    };
    const int32_t count = students.Value();
    set("username", username.Value());
    set("password", password.Value());  // the registration request sends its digest
    set("email", email.Value());
    set("country", country.Value());
    set("students", std::to_string(count));
    set("marketing", marketing.Value() ? "1" : "0");
    set("referer", std::to_string(UpdateRefererCount::refererCount));
    set("device", device.Value().empty() ? " " : device.Value());
    // All five slots are written, whatever the count. With 3 students, slots 1 to 3 get "1" and
    // slots 4 and 5 get "0". An empty name is stored as a single space.
    for (int32_t slot = 1; slot <= 5; ++slot) {
        const std::string n = std::to_string(slot);
        const std::string& name = student[static_cast<size_t>(slot - 1)].Value();
        set("student" + n, name.empty() ? " " : name);
        set("avatar" + n, "0,0,0,0,0");
        // The first profile is always active, also with a count of 0.
        set("studentActive" + n, slot == 1 || count > slot - 1 ? "1" : "0");
    }
    Kelm_MySQLFieldMethods::TryToRegister(record, reply_.Wrap(*this, [this](const std::string& m) {
        // The reply text is kept on success as well as on failure.
        message.Set(m);
        isSuccess.Set(!Kelm_ErrorHandling::IsAnError(m));
        Finish();
    }));
}

}  // namespace pellowen::Action
