/*
 * Removes one named file from the persistent data folder when its state is entered. Trouble is
 * only logged and the action finishes regardless, so a flow notices it through a Check with
 * `noErrors`.
 */
#include "apps/school-demo/ForgetFile.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/fsm/VariablesFile.h"

namespace demo {

ForgetFile::ForgetFile() { Bind("filename", filename); }

void ForgetFile::Reset() { filename = engine::fsm::Text::None(); }

void ForgetFile::OnEnter() {
    auto path = engine::fsm::VariablesFile::InDataFolder(filename.Value());
    if (!path) {
        engine::Log::Error("ForgetFile: " + path.error(), Owner().Get());
    } else {
        std::error_code error;
        // A missing file sets no error here.
        std::filesystem::remove(*path, error);
        if (error) engine::Log::Error("ForgetFile: " + filename.Value() + ": " + error.message(), Owner().Get());
    }
    Finish();
}

}  // namespace demo
