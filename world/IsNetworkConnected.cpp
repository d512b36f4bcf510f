/*
 * Chooses between its two bound events once, on entering the state; a missing manager counts as
 * disconnected, so the action never waits for one.
 */
#include "world/IsNetworkConnected.h"

#include "world/CustomNetManager.h"

namespace pellowen::Action {

IsNetworkConnected::IsNetworkConnected() {
    Bind("connected", connected);
    Bind("disconnected", disconnected);
}

void IsNetworkConnected::OnEnter() {
    const Tovak::Quadrel::CustomNetManager* manager = Tovak::Quadrel::CustomNetManager::Instance();
    SendEvent(manager && manager->isConnected() ? connected : disconnected);
    Finish();
}

}  // namespace pellowen::Action
