/*
 * Copies the shared NeedUpdate flag into the bound isUpdated and finishes at once, leaving the
 * flag itself unchanged.
 */
#include "social/GetInviteUpdated.h"

#include "social/SocialInviteInit.h"

namespace pellowen::Action {

GetInviteUpdated::GetInviteUpdated() { Bind("isUpdated", isUpdated); }

void GetInviteUpdated::Reset() { isUpdated = {}; }

void GetInviteUpdated::OnEnter() {
    isUpdated.Set(SocialInviteInit::NeedUpdate);
    Finish();
}

}  // namespace pellowen::Action
