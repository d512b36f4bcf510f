#pragma once
// Stock action: writes the values of its variables into a variables file in the persistent
// data folder, then finishes. Every array is stored lengthened by one padding element (zero,
// or empty for texts and objects); LoadVariables takes it off again.
//
// Fields: floatVar, intVar, stringVar, boolVar, arrayVar (lists of variables), filename (text),
// failedEvent (event, optional). A failed save is logged; it sends failedEvent when one is set,
// and finishes otherwise, so a flow without a failure path still moves on.

#include <vector>

#include "engine/fsm/Action.h"

namespace engine::fsm {

class SaveVariables : public Action {
public:
    std::vector<Float> floatVar;
    std::vector<Int> intVar;
    std::vector<Text> stringVar;
    std::vector<Bool> boolVar;
    std::vector<ArrayVar> arrayVar;
    Text filename;
    EventRef failedEvent;

    SaveVariables();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace engine::fsm
