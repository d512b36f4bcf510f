#pragma once

#include <cstdint>
#include <optional>

#include "engine/fsm/Action.h"

namespace demo {

// Ends the run with an exit status: the frame loop of the demo stops once a Quit was entered.
class Quit : public engine::fsm::Action {
public:
    int32_t status = 0;

    Quit();
    void Reset() override;
    void OnEnter() override;

    // The status of the Quit entered since the last Clear(); nothing while the flow runs on.
    static std::optional<int32_t> Requested();
    static void Clear();
};

}  // namespace demo
