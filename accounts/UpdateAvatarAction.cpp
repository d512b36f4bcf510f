/*
 * Changes one avatar field in the record and then passes the whole record to TryToUpload,
 * finishing when the reply arrives.
 */
#include "accounts/UpdateAvatarAction.h"

#include "accounts/AccountActionInputs.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/data/Numbers.h"

namespace pellowen::Action {

UpdateAvatarAction::UpdateAvatarAction() {
    Bind("accountId", accountId);
    Bind("accountInfo", accountInfo);
    Bind("student", student);
    Bind("avatar", avatar);
    Bind("isError", isError);
}

void UpdateAvatarAction::Reset() {
    accountId = student = avatar = {};
    accountInfo = {};
    isError = {};
}

void UpdateAvatarAction::OnEnter() {
    const auto record = detail::RecordOf(accountInfo);
    const auto id = engine::data::ParseInt32(accountId.Value());
    // Everything is checked before the edit, so a refused call leaves the record as it was.
    if (!record || !id || student.Value().empty() || avatar.Value().empty()) {
        isError.Set(true);
        Finish();
        return;
    }
    // Student "3" writes the field "avatar3". The edit comes before the upload because the request
    // is given this same record.
    Kelm_MySQLFieldMethods::SetFieldValue(*record, "avatar" + student.Value(), avatar.Value());
    Kelm_MySQLFieldMethods::TryToUpload(record, *id, reply_.Wrap(*this, [this](const std::string& m) {
        isError.Set(Kelm_ErrorHandling::IsAnError(m));
        Finish();
    }));
}

}  // namespace pellowen::Action
