#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Pauses the background music on entering the state.
class AudioManagerPauseMusic : public engine::fsm::Action {
public:
    void OnEnter() override;
};

}  // namespace pellowen::Action
