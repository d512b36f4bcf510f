#pragma once

#include <vector>

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Writes a set of variables into a student progress file (in the persistent data folder),
// each array lengthened by one padding element as the stock load expects.
class RestoreCourse : public engine::fsm::Action {
public:
    std::vector<engine::fsm::Float> floatVar;
    std::vector<engine::fsm::Int> intVar;
    std::vector<engine::fsm::Text> stringVar;
    std::vector<engine::fsm::Bool> boolVar;
    std::vector<engine::fsm::ArrayVar> arrayVar;
    engine::fsm::Text filename;

    RestoreCourse();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace pellowen::Action
