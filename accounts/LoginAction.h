#pragma once

#include "accounts/AccountActionReply.h"
#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Signs in with an e-mail (sent as the user name) and password; on success `accountId` holds
// the account id.
class LoginAction : public engine::fsm::Action {
public:
    engine::fsm::Text email, password, message;
    engine::fsm::Int accountId;
    engine::fsm::Bool isError;

    LoginAction();
    void Reset() override;
    void OnEnter() override;

private:
    detail::ReplyGuard reply_;
};
ENGINE_FIELDS(LoginAction, email, password, message, accountId, isError);

}  // namespace pellowen::Action
