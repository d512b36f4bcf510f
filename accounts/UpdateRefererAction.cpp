/*
 * Joins the static count in UpdateRefererCount with the account record: the count is raised,
 * copied to the referer output and the record, and the record is uploaded. RegisterAccount reads
 * the same count for new accounts.
 */
#include "accounts/UpdateRefererAction.h"

#include <string>

#include "accounts/AccountActionInputs.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/core/Log.h"
#include "engine/data/Numbers.h"
#include "social/UpdateRefererCount.h"

namespace pellowen::Action {

UpdateRefererAction::UpdateRefererAction() {
    Bind("accountId", accountId);
    Bind("accountInfo", accountInfo);
    Bind("referer", referer);
    Bind("isError", isError);
}

void UpdateRefererAction::Reset() {
    accountId = {};
    accountInfo = {};
    referer = {};
    isError = {};
}

void UpdateRefererAction::OnEnter() {
    engine::Log::Info("accountInfo.Value: " + detail::Describe(accountInfo) + " accountid: " + accountId.Value());
    const auto record = detail::RecordOf(accountInfo);
    // A bad id is refused before the count is raised, so no referral is counted twice.
    const auto id = engine::data::ParseInt32(accountId.Value());
    // On refusal the count, the referer output and the record all keep their values.
    if (!record || !id) {
        isError.Set(true);
        Finish();
        return;
    }
    engine::Log::Info("old RefererValue:" + std::to_string(UpdateRefererCount::refererCount));
    // Must come before the next two steps, since both read the count again and would otherwise
    // pass on the old value.
    UpdateRefererCount::RaiseRefererCount();
    referer.Set(UpdateRefererCount::refererCount);
    Kelm_MySQLFieldMethods::SetFieldValue(*record, "referer", std::to_string(UpdateRefererCount::refererCount));
    engine::Log::Info("new RefererValue:" + std::to_string(UpdateRefererCount::refererCount));

    // The action finishes in the reply, which sets isError only; referer already holds the new
    // count.
    Kelm_MySQLFieldMethods::TryToUpload(record, *id, reply_.Wrap(*this, [this](const std::string& m) {
        isError.Set(Kelm_ErrorHandling::IsAnError(m));
        Finish();
    }));
}

}  // namespace pellowen::Action
