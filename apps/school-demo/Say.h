#pragma once

#include <string>
#include <vector>

#include "engine/fsm/Action.h"

namespace demo {

// Writes to the transcript: a new step when `step` is set, then each of `lines`; both may
// hold {variable} placeholders. With `showLog` the engine's info lines are shown for as long
// as the state is active, for actions whose output is their log (the account debug print).
class Say : public engine::fsm::Action {
public:
    std::string step;
    std::vector<engine::fsm::Text> lines;
    bool showLog = false;

    Say();
    void Reset() override;
    void OnEnter() override;
    void OnExit() override;
};

}  // namespace demo
