/*
 * Makes the action classes of this folder known to the state-machine registry in one place, so
 * that a single call at startup covers them.
 */
#include "progress/ProgressActions.h"

#include "engine/fsm/ActionRegistry.h"
#include "progress/AddScoreAction.h"
#include "progress/GetLeaderboardScoreAction.h"
#include "progress/GetStudentScoreAction.h"
#include "progress/ListSelectByIndexAction.h"
#include "progress/RecoverProgress.h"
#include "progress/RestoreCourse.h"
#include "progress/RestoreProgress.h"
#include "progress/SaveCourse.h"
#include "progress/SaveProgress.h"
#include "progress/SetLeaderboardListAction.h"
#include "progress/SetupLeaderboard.h"

namespace pellowen::Action {

// Each class needs its own line here and its header included above, since the macro is given the
// class itself. Names are written with their full namespace although the function already sits
// inside it; keep a new entry in the same form.
void RegisterProgressActions() {
    ENGINE_FSM_ACTION(pellowen::Action::SetupLeaderboard);
    ENGINE_FSM_ACTION(pellowen::Action::AddScoreAction);
    ENGINE_FSM_ACTION(pellowen::Action::GetStudentScoreAction);
    ENGINE_FSM_ACTION(pellowen::Action::GetLeaderboardScoreAction);
    ENGINE_FSM_ACTION(pellowen::Action::SetLeaderboardListAction);
    ENGINE_FSM_ACTION(pellowen::Action::ListSelectByIndexAction);
    ENGINE_FSM_ACTION(pellowen::Action::RestoreCourse);
    ENGINE_FSM_ACTION(pellowen::Action::SaveCourse);
    ENGINE_FSM_ACTION(pellowen::Action::SaveProgress);
    ENGINE_FSM_ACTION(pellowen::Action::RestoreProgress);
    ENGINE_FSM_ACTION(pellowen::Action::RecoverProgress);
}

}  // namespace pellowen::Action
