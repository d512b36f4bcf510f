#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Sends `connected` when a connection manager exists and is online (client, host or server),
// else `disconnected`; finishes at once.
class IsNetworkConnected : public engine::fsm::Action {
public:
    engine::fsm::EventRef connected, disconnected;

    IsNetworkConnected();
    void OnEnter() override;
};

}  // namespace pellowen::Action
