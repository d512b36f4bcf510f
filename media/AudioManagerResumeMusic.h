#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Resumes the background music on entering the state.
class AudioManagerResumeMusic : public engine::fsm::Action {
public:
    void OnEnter() override;
};

}  // namespace pellowen::Action
