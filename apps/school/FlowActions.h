#pragma once
// The state actions of the app's own flow graph.

#include <string>

#include "engine/fsm/Action.h"
#include "engine/fsm/Param.h"

namespace school {

// Shows the named screen while its state is active.
class ShowScreen : public engine::fsm::Action {
public:
    std::string screen;
    ShowScreen() { Bind("screen", screen); }
    void Reset() override { screen.clear(); }
    void OnEnter() override;
    void OnExit() override;
};

// Sends `yes` when the value is true, else `no`.
class Branch : public engine::fsm::Action {
public:
    engine::fsm::Bool value;
    engine::fsm::EventRef yes, no;
    Branch() {
        Bind("value", value);
        Bind("yes", yes);
        Bind("no", no);
    }
    void Reset() override {
        value = engine::fsm::Bool::None();
        yes = no = engine::fsm::EventRef::None();
    }
    void OnEnter() override;
};

// Sends the event whose name the text holds (the screen a run was asked to open).
class SendNamedEvent : public engine::fsm::Action {
public:
    engine::fsm::Text event;
    SendNamedEvent() { Bind("event", event); }
    void Reset() override { event = engine::fsm::Text::None(); }
    void OnEnter() override;
};

// The signed-in account and student go into the app's session (the flow holds them as
// variables; screens read the session).
class KeepSignIn : public engine::fsm::Action {
public:
    engine::fsm::Int accountId;
    KeepSignIn() { Bind("accountId", accountId); }
    void Reset() override { accountId = engine::fsm::Int::None(); }
    void OnEnter() override;
};

void RegisterFlowActions();

}  // namespace school
