#include "engine/core/Log.h"
#include "engine/fsm/LoadVariables.h"
#include "engine/fsm/SaveVariables.h"
#include "engine/fsm/SavedVariables.h"
#include "engine/fsm/StateMachine.h"
#include "engine/fsm/VariablesFile.h"

namespace engine::fsm {

namespace {

template <class A>
void BindLists(A& action, auto bind) {
    bind("floatVar", action.floatVar);
    bind("intVar", action.intVar);
    bind("stringVar", action.stringVar);
    bind("boolVar", action.boolVar);
    bind("arrayVar", action.arrayVar);
    bind("filename", action.filename);
    bind("failedEvent", action.failedEvent);
}

template <class A>
void ResetLists(A& action) {
    action.floatVar.clear();
    action.intVar.clear();
    action.stringVar.clear();
    action.boolVar.clear();
    action.arrayVar.clear();
    action.filename = Text::None();
    action.failedEvent = EventRef::None();
}

}  // namespace

// Failure without a failure event still finishes: a flow drawn without one must not hang.
static void Failed(Action& action, const EventRef& failedEvent, const std::string& why) {
    engine::Log::Error(why, action.Owner().Get());
    if (failedEvent.IsNone()) action.Finish();
    else action.SendEvent(failedEvent);
}

SaveVariables::SaveVariables() {
    BindLists(*this, [this](const char* name, auto& field) { Bind(name, field); });
}

void SaveVariables::Reset() { ResetLists(*this); }

void SaveVariables::OnEnter() {
    auto path = VariablesFile::InDataFolder(filename.Value());
    if (!path) return Failed(*this, failedEvent, "SaveVariables: " + path.error());
    auto record = SavedVariables::Capture(floatVar, intVar, stringVar, boolVar, arrayVar);
    if (auto written = VariablesFile::Write(*path, record); !written)
        return Failed(*this, failedEvent, "SaveVariables: " + written.error());
    Finish();
}

LoadVariables::LoadVariables() {
    BindLists(*this, [this](const char* name, auto& field) { Bind(name, field); });
}

void LoadVariables::Reset() { ResetLists(*this); }

void LoadVariables::OnEnter() {
    auto path = VariablesFile::InDataFolder(filename.Value());
    if (!path) return Failed(*this, failedEvent, "LoadVariables: " + path.error());
    auto record = VariablesFile::Read(*path);
    if (!record) return Failed(*this, failedEvent, "LoadVariables: " + record.error());
    record->Restore(floatVar, intVar, stringVar, boolVar, arrayVar);
    Finish();
}

}  // namespace engine::fsm
