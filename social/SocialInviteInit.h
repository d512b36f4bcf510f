#pragma once

#include "engine/fsm/Action.h"
#include "engine/sdk/Invitations.h"

namespace pellowen::Action {

// Puts the referral handler in place as the invitations service's notification listener.
class SocialInviteInit : public engine::fsm::Action {
public:
    // An "open_profile" notification arrived and the sharing screen has not counted it yet.
    // However many arrive in between, the next count adds one.
    static bool NeedUpdate;

    void OnEnter() override;

    // The listener (the same one on every entry): marks an "open_profile" notification for the
    // sharing screen and brings that screen up unless the app is still on its splash screen.
    // Other notifications are left to others and reported as not handled.
    static bool OnNotification(const engine::sdk::Notification& notification, bool wasClicked);
};

}  // namespace pellowen::Action
