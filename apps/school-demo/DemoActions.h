#pragma once

namespace demo {

// Registers the demo's own state actions (Say, Check, ShowLeaderboard, ForgetFile, Quit) by
// name, so that flow files can place them. Safe to call more than once.
void RegisterDemoActions();

}  // namespace demo
