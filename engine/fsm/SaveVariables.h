#pragma once
// Stock action: writes the values of its variables into a variables file in the persistent
// data folder, then finishes. Every array is stored lengthened by one padding element (zero,
// or empty for texts and objects); LoadVariables takes it off again.
//
// Fields: those of VariablesFileAction. A failed save is logged; it sends failedEvent when one is set,
// and finishes otherwise, so a flow without a failure path still moves on.

#include "engine/fsm/VariablesFileAction.h"

namespace engine::fsm {

class SaveVariables : public VariablesFileAction {
public:
    void OnEnter() override;
};

}  // namespace engine::fsm
