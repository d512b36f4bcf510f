#pragma once

#include <memory>

#include "accounts/AccountActionReply.h"
#include "accounts/Kelm_AccountInfo.h"
#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Downloads the service's registration form into the action's own record and hands it on in
// `accountInfo` for the registration action.
class DownloadRegistrationFormAction : public engine::fsm::Action {
public:
    engine::fsm::Object accountInfo;
    engine::fsm::Bool isError;

    DownloadRegistrationFormAction();
    void Reset() override;
    void OnEnter() override;

private:
    std::shared_ptr<Kelm_AccountInfo> _accountInfo = std::make_shared<Kelm_AccountInfo>();
    detail::ReplyGuard reply_;
};

}  // namespace pellowen::Action
