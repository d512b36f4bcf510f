#pragma once

#include "accounts/AccountActionReply.h"
#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Sets the avatar code of one student slot ("1" … "5") in the shared record and uploads it.
class UpdateAvatarAction : public engine::fsm::Action {
public:
    engine::fsm::Text accountId;
    engine::fsm::Object accountInfo;
    engine::fsm::Text student;
    engine::fsm::Text avatar;
    engine::fsm::Bool isError;

    UpdateAvatarAction();
    void Reset() override;
    void OnEnter() override;

private:
    detail::ReplyGuard reply_;
};

}  // namespace pellowen::Action
