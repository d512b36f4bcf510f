#pragma once
// One state of a wandering character's little state machine: its name and the character's
// operations to run on entering it and on each frame spent in it.

#include <string>

class npcIndividual;

class npcState {
public:
    using Operation = void (npcIndividual::*)();

    std::string stateName;
    Operation enterStateFn = nullptr;
    Operation updateStateFn = nullptr;
};
