#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "accounts/AccountActionReply.h"
#include "accounts/Kelm_AccountInfo.h"
#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Downloads the parent account record of `accountId` into the action's own record and spreads
// its fields over the output variables. After a download the container in `accountInfo`,
// AccountInfo and the action's record are one object.
class DownloadAccountInfoAction : public engine::fsm::Action {
public:
    // The signed-in parent's record and id for code outside the state machines; kept for the
    // rest of the run.
    static std::shared_ptr<Kelm_AccountInfo> AccountInfo;
    static int32_t AccountIdInt;

    engine::fsm::Int accountId;
    engine::fsm::Object accountInfo;
    engine::fsm::Text accountId_string, country, email, username, device, studentsString, marketingString,
        refererString;
    std::array<engine::fsm::Text, 5> studentName, avatar;
    engine::fsm::Int students, referer;
    std::array<engine::fsm::Bool, 5> studentActive;
    engine::fsm::Bool marketing, isError;

    DownloadAccountInfoAction();
    void Reset() override;
    void OnEnter() override;

private:
    void OnDownloaded(const std::string& message);

    std::shared_ptr<Kelm_AccountInfo> _accountInfo = std::make_shared<Kelm_AccountInfo>();
    detail::ReplyGuard reply_;
};

}  // namespace pellowen::Action
