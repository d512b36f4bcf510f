#pragma once

#include "accounts/AccountActionReply.h"
#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Raises the referral count by one, writes it into the shared record and uploads it.
class UpdateRefererAction : public engine::fsm::Action {
public:
    engine::fsm::Text accountId;
    engine::fsm::Object accountInfo;
    engine::fsm::Int referer;
    engine::fsm::Bool isError;

    UpdateRefererAction();
    void Reset() override;
    void OnEnter() override;

private:
    detail::ReplyGuard reply_;
};

}  // namespace pellowen::Action
