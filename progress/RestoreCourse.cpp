/*
 * Captures the bound float, int, string, bool and array variables as one record and writes it to
 * the named file in the data folder.
 */
#include "progress/RestoreCourse.h"

#include "engine/core/Log.h"
#include "engine/fsm/SavedVariables.h"
#include "engine/fsm/VariablesFile.h"

namespace pellowen::Action {

RestoreCourse::RestoreCourse() {
    Bind("floatVar", floatVar);
    Bind("intVar", intVar);
    Bind("stringVar", stringVar);
    Bind("boolVar", boolVar);
    Bind("arrayVar", arrayVar);
    Bind("filename", filename);
}

void RestoreCourse::Reset() {
    floatVar.clear();
    intVar.clear();
    stringVar.clear();
    boolVar.clear();
    arrayVar.clear();
    filename = engine::fsm::Text::None();
}

void RestoreCourse::OnEnter() {
    auto path = engine::fsm::VariablesFile::InDataFolder(filename.Value());
    if (!path) {
        engine::Log::Error("RestoreCourse: " + path.error(), Owner().Get());
    } else {
        auto record = engine::fsm::SavedVariables::Capture(floatVar, intVar, stringVar, boolVar, arrayVar);
        if (auto written = engine::fsm::VariablesFile::Write(*path, record); !written)
            engine::Log::Error("RestoreCourse: " + written.error(), Owner().Get());
    }
    // Reached after a rejected file name or a failed write too: both are only logged, so the
    // action finishes either way and the graph gets no sign of the failure from here.
    Finish();
}

}  // namespace pellowen::Action
