#pragma once
// Stock action: reads a variables file from the persistent data folder into its variables, by
// position within each list, then finishes. Arrays come back shortened by the padding element
// SaveVariables added, with the element type the file holds. A missing, damaged or truncated file changes no variable: the failure is
// logged, failedEvent is sent when one is set, and the action finishes otherwise.
//
// Fields: those of VariablesFileAction.

#include "engine/fsm/VariablesFileAction.h"

namespace engine::fsm {

class LoadVariables : public VariablesFileAction {
public:
    void OnEnter() override;
};

}  // namespace engine::fsm
