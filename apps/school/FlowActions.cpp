/*
 * Connects the flow graph to the app: its states show and hide screens, choose or send events, and
 * store the signed-in account in the session. RegisterFlowActions adds these actions, and those
 * for accounts and progress, to the action registry.
 */
#include "apps/school/FlowActions.h"

#include "accounts/AccountActions.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "engine/fsm/ActionRegistry.h"
#include "engine/fsm/StateMachine.h"
#include "progress/ProgressActions.h"

namespace school {

void ShowScreen::OnEnter() { ScreenRegistry::Show(screen, &Fsm()); }

void ShowScreen::OnExit() { ScreenRegistry::Hide(screen); }

void Branch::OnEnter() {
    const engine::fsm::EventRef& e = value.Value() ? yes : no;
    // An outcome with no event bound sends nothing, and the action only finishes.
    if (e.IsNone()) Finish();
    else SendEvent(e);
}

void SendNamedEvent::OnEnter() {
    SendEvent(event.Value());
    Finish();
}

void KeepSignIn::OnEnter() {
    Session& s = Session::Current();
    if (s.accountId != accountId.Value()) {
        // Another parent: whoever played before is not theirs.
        s.studentSlot = 0;
        s.studentName.clear();
        // Five zeros choose no picture in any layer.
        s.avatarCode = "0,0,0,0,0";
    }
    s.accountId = accountId.Value();
    Finish();
}

void RegisterFlowActions() {
    pellowen::Action::RegisterAccountActions();
    pellowen::Action::RegisterProgressActions();
    ENGINE_FSM_ACTION(school::ShowScreen);
    ENGINE_FSM_ACTION(school::Branch);
    ENGINE_FSM_ACTION(school::SendNamedEvent);
    ENGINE_FSM_ACTION(school::KeepSignIn);
}

}  // namespace school
