#pragma once

#include "engine/fsm/Action.h"

namespace demo {

// Deletes a file of the persistent data folder, the way a new device starts without it; a
// file that is not there is already forgotten. Names that would leave the folder are refused
// (logged as an error), since they come from graph variables.
class ForgetFile : public engine::fsm::Action {
public:
    engine::fsm::Text filename;

    ForgetFile();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace demo
