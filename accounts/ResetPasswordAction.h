#pragma once

#include "accounts/AccountActionReply.h"
#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Asks the service to e-mail a password-reset link.
class ResetPasswordAction : public engine::fsm::Action {
public:
    engine::fsm::Text email;
    engine::fsm::Text message;
    engine::fsm::Bool isError;

    ResetPasswordAction();
    void Reset() override;
    void OnEnter() override;

private:
    detail::ReplyGuard reply_;
};

}  // namespace pellowen::Action
