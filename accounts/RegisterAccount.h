#pragma once

#include <array>

#include "accounts/AccountActionReply.h"
#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Fills the downloaded registration form (the container in `accountInfo`) with the parent's
// entries and the defaults of a new parent account, then registers it.
class RegisterAccount : public engine::fsm::Action {
public:
    engine::fsm::Object accountInfo;
    engine::fsm::Text username, email, password, country;
    engine::fsm::Int students;  // 1 to 5
    std::array<engine::fsm::Text, 5> student;
    engine::fsm::Bool marketing;
    engine::fsm::Text device;
    engine::fsm::Text message;
    engine::fsm::Bool isSuccess;

    RegisterAccount();
    void Reset() override;
    void OnEnter() override;

private:
    detail::ReplyGuard reply_;
};

}  // namespace pellowen::Action
