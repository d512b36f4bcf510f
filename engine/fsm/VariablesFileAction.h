#pragma once
// What the stock SaveVariables and LoadVariables actions share: the same fields, bound under
// the same names, so a graph can point a save and a later load at the same variables.
//
// Fields: floatVar, intVar, stringVar, boolVar, arrayVar (lists of variables), filename (text),
// failedEvent (event, optional).

#include <string>
#include <vector>

#include "engine/fsm/Action.h"

namespace engine::fsm {

class VariablesFileAction : public Action {
public:
    std::vector<Float> floatVar;
    std::vector<Int> intVar;
    std::vector<Text> stringVar;
    std::vector<Bool> boolVar;
    std::vector<ArrayVar> arrayVar;
    Text filename;
    EventRef failedEvent;

    VariablesFileAction();
    void Reset() override;

protected:
    // Logs why; sends failedEvent when one is set and finishes otherwise, so a flow drawn
    // without a failure path still moves on.
    void Fail(const std::string& why);
};

}  // namespace engine::fsm
