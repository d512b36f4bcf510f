/*
 * Makes the account actions known to the state machine engine through one function, which hands
 * each action class to the engine's registration macro. The includes above it and the list inside
 * it go together, since a class has to be declared here before it can be listed.
 */
#include "accounts/AccountActions.h"

#include "accounts/DebugAccountAction.h"
#include "accounts/DownloadAccountInfoAction.h"
#include "accounts/DownloadRegistrationFormAction.h"
#include "accounts/LoginAction.h"
#include "accounts/RegisterAccount.h"
#include "accounts/ResetPasswordAction.h"
#include "accounts/SetCountryDropdownValue.h"
#include "accounts/UpdateAvatarAction.h"
#include "accounts/UpdateRefererAction.h"
#include "accounts/UpdateStudentNumberAction.h"
#include "accounts/UploadAccountInfoAction.h"
#include "engine/fsm/ActionRegistry.h"

namespace pellowen::Action {

// Graph files place these actions by name, so this has to run before a graph that uses them is
// loaded. A new action class needs its own line here.
void RegisterAccountActions() {
    ENGINE_FSM_ACTION(pellowen::Action::DownloadAccountInfoAction);
    ENGINE_FSM_ACTION(pellowen::Action::UploadAccountInfoAction);
    ENGINE_FSM_ACTION(pellowen::Action::UpdateAvatarAction);
    ENGINE_FSM_ACTION(pellowen::Action::UpdateRefererAction);
    ENGINE_FSM_ACTION(pellowen::Action::UpdateStudentNumberAction);
    ENGINE_FSM_ACTION(pellowen::Action::DebugAccountAction);
    ENGINE_FSM_ACTION(pellowen::Action::LoginAction);
    ENGINE_FSM_ACTION(pellowen::Action::RegisterAccount);
    ENGINE_FSM_ACTION(pellowen::Action::ResetPasswordAction);
    ENGINE_FSM_ACTION(pellowen::Action::DownloadRegistrationFormAction);
    ENGINE_FSM_ACTION(pellowen::Action::SetCountryDropdownValue);
}

}  // namespace pellowen::Action
