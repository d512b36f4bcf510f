#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Downloads the progress of every student of an account and writes it into the students'
// progress files ("Student" + slot + ".dat"), creating a file a device does not have yet.
// Finishes once the reply is handled; a failed download touches no file.
class RestoreProgress : public engine::fsm::Action {
public:
    engine::fsm::Text accountId;

    RestoreProgress();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace pellowen::Action
