#pragma once
// Fetches the newest version text and tells the state machine whether this app has it:
// isTrue (the same text exactly), isFalse (another text, an error page included) or isError
// (no answer at all).

#include "engine/fsm/Action.h"

class VersionChecker : public engine::fsm::Action {
public:
    engine::fsm::Text stringLink;
    engine::fsm::Text remoteVersion;
    engine::fsm::EventRef isTrue;
    engine::fsm::EventRef isFalse;
    engine::fsm::EventRef isError;

    VersionChecker();
    void Reset() override;
    void OnEnter() override;

private:
    engine::Routine Fetch(std::string address);
};
