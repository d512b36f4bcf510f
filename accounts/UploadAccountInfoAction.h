#pragma once

#include <array>

#include "accounts/AccountActionReply.h"
#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Writes the edited values into the shared record of `accountInfo` and uploads it; after a
// successful upload the leaderboard entries copied from the account are refreshed.
class UploadAccountInfoAction : public engine::fsm::Action {
public:
    engine::fsm::Text accountId;
    engine::fsm::Object accountInfo;
    engine::fsm::Text country, email, username, password;  // empty: leave unchanged
    engine::fsm::Int students;
    engine::fsm::Text marketing;  // "True" or anything else
    std::array<engine::fsm::Text, 5> studentName;
    std::array<engine::fsm::Bool, 5> studentActive;
    std::array<engine::fsm::Text, 5> avatar;
    engine::fsm::Bool isError;

    UploadAccountInfoAction();
    void Reset() override;
    void OnEnter() override;

private:
    detail::ReplyGuard reply_;
};

}  // namespace pellowen::Action
