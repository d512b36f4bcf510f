#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Gives the leaderboard client its shared secret and service base address; only the first
// setup of a run takes effect.
class SetupLeaderboard : public engine::fsm::Action {
public:
    engine::fsm::Text secret;
    engine::fsm::Text url;

    SetupLeaderboard();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace pellowen::Action
