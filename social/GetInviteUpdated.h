#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Tells the screen flow whether a referral is waiting to be counted.
class GetInviteUpdated : public engine::fsm::Action {
public:
    engine::fsm::Bool isUpdated;

    GetInviteUpdated();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace pellowen::Action
