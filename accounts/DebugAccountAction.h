#pragma once

#include <array>

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Writes the account values a screen holds to the log, for checking a flow by hand.
class DebugAccountAction : public engine::fsm::Action {
public:
    engine::fsm::Text country, email, username, students;
    std::array<engine::fsm::Text, 5> studentName, avatar;
    engine::fsm::Text marketingString;
    std::array<engine::fsm::Bool, 5> studentActive;
    engine::fsm::Int referer;

    DebugAccountAction();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace pellowen::Action
