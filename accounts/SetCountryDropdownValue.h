#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Finds the option position of a stored country name so a screen can preselect it: the first
// entry that matches exactly, or -1. An empty name changes nothing.
class SetCountryDropdownValue : public engine::fsm::Action {
public:
    engine::fsm::Text country;
    engine::fsm::Int countryIndex;

    SetCountryDropdownValue();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace pellowen::Action
