#pragma once

// Makes the state actions of content loading and the lesson utilities known to graph files
// by name.
void RegisterMediaContentActions();
