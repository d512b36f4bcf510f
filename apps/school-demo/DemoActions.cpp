/*
 * Makes the demo's own actions known to the flow engine by name; FlowRunner calls this before it
 * parses a graph and before it runs one.
 */
#include "apps/school-demo/DemoActions.h"

#include "apps/school-demo/Check.h"
#include "apps/school-demo/ForgetFile.h"
#include "apps/school-demo/Quit.h"
#include "apps/school-demo/Say.h"
#include "apps/school-demo/ShowLeaderboard.h"
#include "engine/fsm/ActionRegistry.h"

namespace demo {

void RegisterDemoActions() {
    ENGINE_FSM_ACTION(demo::Say);
    ENGINE_FSM_ACTION(demo::Check);
    ENGINE_FSM_ACTION(demo::ShowLeaderboard);
    ENGINE_FSM_ACTION(demo::ForgetFile);
    ENGINE_FSM_ACTION(demo::Quit);
}

}  // namespace demo
