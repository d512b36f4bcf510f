#pragma once

namespace pellowen::Action {

// Registers the account state actions by their names, so that graph files can place them.
// Safe to call more than once.
void RegisterAccountActions();

}  // namespace pellowen::Action
