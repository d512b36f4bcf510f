#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Opens the invitations service's own invitation screen over the app.
class SocialInviteShow : public engine::fsm::Action {
public:
    void OnEnter() override;
};

}  // namespace pellowen::Action
