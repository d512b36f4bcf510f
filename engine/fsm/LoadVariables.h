#pragma once
// Stock action: reads a variables file from the persistent data folder into its variables, by
// position within each list, then finishes. Arrays come back shortened by the padding element
// SaveVariables added, with the element type the file holds. A missing, damaged or truncated file changes no variable: the failure is
// logged, failedEvent is sent when one is set, and the action finishes otherwise.
//
// Fields: floatVar, intVar, stringVar, boolVar, arrayVar (lists of variables), filename (text),
// failedEvent (event, optional).

#include <vector>

#include "engine/fsm/Action.h"

namespace engine::fsm {

class LoadVariables : public Action {
public:
    std::vector<Float> floatVar;
    std::vector<Int> intVar;
    std::vector<Text> stringVar;
    std::vector<Bool> boolVar;
    std::vector<ArrayVar> arrayVar;
    Text filename;
    EventRef failedEvent;

    LoadVariables();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace engine::fsm
