#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// What a flow runs when a student progress file is missing or cannot be read, before it writes
// a new one: a file that cannot be read may hold the only copy of a student's progress, and an
// empty record written over it (and uploaded) would replace the service's copy too.
//
// It asks the service for the account's progress first. When the service cannot be reached,
// nothing is touched and `failedEvent` is sent: the flow must then write nothing. Otherwise an
// unreadable file is renamed aside (`filename` + ".damaged", numbered when that is taken) and
// kept; when the service holds this student's progress, it becomes the new file and the action
// finishes, so the flow reads it again; when it holds none, `noCopyEvent` is sent and the flow
// starts from nothing. Every outcome is logged as a warning that says where the old file went.
class RecoverProgress : public engine::fsm::Action {
public:
    engine::fsm::Text accountId;
    engine::fsm::Text student;
    engine::fsm::Text filename;
    engine::fsm::EventRef noCopyEvent;
    engine::fsm::EventRef failedEvent;

    RecoverProgress();
    void Reset() override;
    void OnEnter() override;

private:
    void Fail(const std::string& why);
};

}  // namespace pellowen::Action
