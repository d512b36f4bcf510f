/*
 * Saves bound graph variables to a file in the data folder, or loads them back, in two actions
 * that do all their work on entering a state. Both resolve the file name first, then pass a
 * SavedVariables record between the variables and VariablesFile, and finish at once. An error at
 * any step leaves through Fail instead, which logs it and either finishes or sends failedEvent.
 */
#include "engine/core/Log.h"
#include "engine/fsm/LoadVariables.h"
#include "engine/fsm/SaveVariables.h"
#include "engine/fsm/SavedVariables.h"
#include "engine/fsm/StateMachine.h"
#include "engine/fsm/VariablesFile.h"

namespace engine::fsm {

VariablesFileAction::VariablesFileAction() {
    Bind("floatVar", floatVar);
    Bind("intVar", intVar);
    Bind("stringVar", stringVar);
    Bind("boolVar", boolVar);
    Bind("arrayVar", arrayVar);
    Bind("filename", filename);
    Bind("failedEvent", failedEvent);
}

void VariablesFileAction::Reset() {
    floatVar.clear();
    intVar.clear();
    stringVar.clear();
    boolVar.clear();
    arrayVar.clear();
    filename = Text::None();
    failedEvent = EventRef::None();
}

void VariablesFileAction::Fail(const std::string& why) {
    engine::Log::Error(why, Owner().Get());
    if (failedEvent.IsNone()) Finish();
    else SendEvent(failedEvent);
}

void SaveVariables::OnEnter() {
    auto path = VariablesFile::InDataFolder(filename.Value());
    if (!path) return Fail("SaveVariables: " + path.error());
    auto record = SavedVariables::Capture(floatVar, intVar, stringVar, boolVar, arrayVar);
    if (auto written = VariablesFile::Write(*path, record); !written)
        return Fail("SaveVariables: " + written.error());
    Finish();
}

void LoadVariables::OnEnter() {
    auto path = VariablesFile::InDataFolder(filename.Value());
    if (!path) return Fail("LoadVariables: " + path.error());
    auto record = VariablesFile::Read(*path);
    if (!record) return Fail("LoadVariables: " + record.error());
    // Read has checked the whole file by now, so a refused file never gets as far as changing a
    // variable.
    record->Restore(floatVar, intVar, stringVar, boolVar, arrayVar);
    Finish();
}

}  // namespace engine::fsm
