#pragma once

namespace pellowen::Action {

// Registers the social invitation state actions by their names, so that graph files can place
// them. Safe to call more than once.
void RegisterSocialActions();

}  // namespace pellowen::Action
