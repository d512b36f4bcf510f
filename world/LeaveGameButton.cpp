#include "world/LeaveGameButton.h"

#include "world/CustomNetManager.h"

namespace Tovak::Quadrel {

void LeaveGameButton::OnFirstFrame() {
    if (!leaveButton) return;
    leaveButton->clicked.Add(*this, [](LeaveGameButton& b) { b.LeaveGame(); });
    // Hidden until the object is on this device's client; it may have arrived already (it
    // arrives with its spawn, before its first frame).
    Show(here_);
}

void LeaveGameButton::Show(bool show) {
    if (leaveButton) leaveButton->sceneObject().Activate(show);
}

void LeaveGameButton::LeaveGame() {
    CustomNetManager* manager = CustomNetManager::ManagerOf(*this);
    if (!manager) return;
    if (IsServer())
        manager->StopHosting();
    else if (IsClient())
        manager->Leave();
}

}  // namespace Tovak::Quadrel
