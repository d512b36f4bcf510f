/*
 * Hands three action types to the engine's registration macro, each by its fully qualified name; a
 * further action needs its own line here.
 */
#include "social/SocialActions.h"

#include "engine/fsm/ActionRegistry.h"
#include "social/GetInviteUpdated.h"
#include "social/SocialInviteInit.h"
#include "social/SocialInviteShow.h"

namespace pellowen::Action {

void RegisterSocialActions() {
    ENGINE_FSM_ACTION(pellowen::Action::SocialInviteInit);
    ENGINE_FSM_ACTION(pellowen::Action::SocialInviteShow);
    ENGINE_FSM_ACTION(pellowen::Action::GetInviteUpdated);
}

}  // namespace pellowen::Action
