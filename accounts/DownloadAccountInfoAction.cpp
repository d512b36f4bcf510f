/*
 * Fetches a parent's account record by id and spreads its fields over the output variables of a
 * state machine. Entering the state checks the id and starts the request; the reply handler checks
 * the message and both counts before it writes any output other than isError, then publishes the
 * record. Each of these paths ends in Finish, so the state is left on failure too, with isError
 * telling the outcomes apart.
 */
#include "accounts/DownloadAccountInfoAction.h"

#include <optional>
#include <string>

#include "accounts/AccountInfoContainer.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/data/Numbers.h"
#include "social/UpdateRefererCount.h"

namespace pellowen::Action {

// Both are set together at the end of a successful download; a failed one leaves the previous
// values in place.
std::shared_ptr<Kelm_AccountInfo> DownloadAccountInfoAction::AccountInfo;
int32_t DownloadAccountInfoAction::AccountIdInt = 0;

namespace {

// An empty (or missing) count is no count; anything else must be a decimal integer.
std::optional<int32_t> CountOf(const std::string& text) {
    // An empty text gives 0, so a record without "students" or "referer" still loads. A text that
    // is not a number gives no value, which OnDownloaded turns into an error.
    if (text.empty()) return 0;
    return engine::data::ParseInt32(text);
}

}  // namespace

DownloadAccountInfoAction::DownloadAccountInfoAction() {
    Bind("accountId", accountId);
    Bind("accountInfo", accountInfo);
    Bind("accountId_string", accountId_string);
    Bind("country", country);
    Bind("email", email);
    Bind("username", username);
    Bind("device", device);
    Bind("studentsString", studentsString);
    for (size_t i = 0; i < 5; ++i) Bind("studentName" + std::to_string(i + 1), studentName[i]);
    for (size_t i = 0; i < 5; ++i) Bind("avatar" + std::to_string(i + 1), avatar[i]);
    Bind("marketingString", marketingString);
    Bind("refererString", refererString);
    Bind("students", students);
    Bind("referer", referer);
    for (size_t i = 0; i < 5; ++i) Bind("studentActive" + std::to_string(i + 1), studentActive[i]);
    Bind("marketing", marketing);
    Bind("isError", isError);
}

void DownloadAccountInfoAction::Reset() {
    accountId = {};
    accountInfo = {};
    accountId_string = country = email = username = device = studentsString = marketingString = refererString = {};
    studentName = avatar = {};
    students = referer = {};
    studentActive = {};
    marketing = isError = {};
    // A new record is made instead of emptying the old one, because containers handed out earlier
    // and the static AccountInfo may still share the old one.
    _accountInfo = std::make_shared<Kelm_AccountInfo>();
}

void DownloadAccountInfoAction::OnEnter() {
    // Ids start at 1; 0, the value of an unset id, or a negative one ends the state with an error
    // and sends nothing.
    if (!_accountInfo || accountId.Value() <= 0) {
        isError.Set(true);
        Finish();
        return;
    }
    // The handler holds a bare `this`. That works because reply_ is a member of this action: once
    // the action is destroyed, the guard's counter is gone and the handler is not called.
    Kelm_MySQLFieldMethods::TryToDownload(_accountInfo, accountId.Value(),
                                          reply_.Wrap(*this, [this](const std::string& m) { OnDownloaded(m); }));
}

void DownloadAccountInfoAction::OnDownloaded(const std::string& message) {
    if (Kelm_ErrorHandling::IsAnError(message)) {
        isError.Set(true);
        Finish();
        return;
    }
    Kelm_AccountInfo& record = *_accountInfo;
    // Looks a field up by name in the downloaded record; used for all the outputs below.
    auto value = [&](const std::string& name) { return Kelm_MySQLFieldMethods::GetFieldValue(record.fields, name); };

    const std::string studentsText = value("students");
    const std::string refererText = value("referer");
    // Both counts are parsed before the first output is set, so an unreadable one cannot leave the
    // outputs half updated.
    const auto studentCount = CountOf(studentsText);
    const auto refererCount = CountOf(refererText);
    if (!studentCount || !refererCount) {
        // The outputs keep what they held: a record with unreadable counts is not shown.
        isError.Set(true);
        Finish();
        return;
    }

    isError.Set(false);
    const int32_t id = accountId.Value();
    accountId_string.Set(std::to_string(id));
    country.Set(value("country"));
    username.Set(value("username"));
    email.Set(value("email"));
    std::string deviceText = value("device");
    if (deviceText.empty()) {
        deviceText = "TestDevice";
        // The default is put into the shared record as well as the output, so whoever receives the
        // record sees the same device.
        Kelm_MySQLFieldMethods::SetFieldValue(record, "device", deviceText);
    }
    device.Set(deviceText);
    studentsString.Set(studentsText);
    students.Set(*studentCount);
    // Only the exact text "1" counts as on; "true" or an empty text gives false. The student flags
    // below follow the same rule.
    const bool marketingOn = value("marketing") == "1";
    marketing.Set(marketingOn);
    marketingString.Set(marketingOn ? "True" : "False");
    refererString.Set(refererText);
    referer.Set(*refererCount);
    UpdateRefererCount::refererCount = *refererCount;

    for (size_t i = 0; i < 5; ++i) {
        const std::string slot = std::to_string(i + 1);
        // An empty name leaves the output as it was, whereas avatar and active flag are written
        // for every slot.
        if (std::string name = value("student" + slot); !name.empty()) studentName[i].Set(std::move(name));
        std::string code = value("avatar" + slot);
        avatar[i].Set(code.empty() ? "0,0,0,0,0" : std::move(code));
        studentActive[i].Set(value("studentActive" + slot) == "1");
    }
    // More active profiles than the count allows are shown inactive; the first one never is,
    // and a cleared flag still counts, as the account screens have always shown it.
    int32_t activeCount = studentActive[0].Value() ? 1 : 0;
    // With a count of 2 and the flags 1,1,1,1,0, the running count reaches 3 at the third slot and
    // 4 at the fourth, so both are cleared and 1,1,0,0,0 remains. With the flags 0,1,1,0,0 the
    // count only reaches 2 and nothing is cleared.
    for (size_t i = 1; i < 5; ++i) {
        if (!studentActive[i].Value()) continue;
        ++activeCount;
        if (activeCount > *studentCount) studentActive[i].Set(false);
    }

    // The record is published last, after the device default has been filled in. Container and
    // static share it, so a change made through one is seen through the other.
    accountInfo.Set(AccountInfoContainer::GetInstance(_accountInfo));
    AccountInfo = _accountInfo;
    AccountIdInt = id;
    Finish();
}

}  // namespace pellowen::Action
