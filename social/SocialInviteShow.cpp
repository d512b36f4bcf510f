/*
 * Finishes within the entry call itself, with no callback from the invitation view.
 */
#include "social/SocialInviteShow.h"

#include "engine/sdk/Invitations.h"

namespace pellowen::Action {

void SocialInviteShow::OnEnter() {
    engine::sdk::Invitations::ShowInvitationsView();
    Finish();
}

}  // namespace pellowen::Action
