/*
 * Fetches the progress of an account's students and applies each entry to a file in the data
 * folder. OnEnter starts the request, and its callback hands the entries one by one to RestoreOne,
 * which handles a single file. RestoreOne reports trouble to the log and returns nothing, so one
 * bad entry does not stop the ones after it.
 */
#include "progress/RestoreProgress.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/fsm/VariablesFile.h"
#include "progress/LeaderboardController.h"
#include "progress/ProgressFile.h"

namespace pellowen::Action {

namespace {

void RestoreOne(const Progress& entry, const engine::Object* context) {
    const std::string name = ProgressFile::FileName(entry.student);
    // The slot comes from the reply, so it must not be able to point outside the data folder.
    auto path = engine::fsm::VariablesFile::InDataFolder(name);
    if (!path) {
        engine::Log::Error("RestoreProgress: student \"" + entry.student + "\" skipped: " + path.error(), context);
        return;
    }
    std::error_code ignored;
    const bool exists = std::filesystem::exists(*path, ignored);
    // For an existing file the entry is applied to the record read from it, not to a blank one;
    // both branches then share the one write below.
    engine::fsm::SavedVariables record;
    if (exists) {
        auto read = engine::fsm::VariablesFile::Read(*path);
        if (!read) {
            // The file may hold the only copy of something; leave it for a person to look at.
            engine::Log::Error("RestoreProgress: " + name + " left as it is: " + read.error(), context);
            return;
        }
        record = std::move(*read);
        ProgressFile::Apply(entry, record);
    } else {
        record = ProgressFile::Create(entry);
    }
    if (auto written = engine::fsm::VariablesFile::Write(*path, record); !written) {
        engine::Log::Error("RestoreProgress: " + name + ": " + written.error(), context);
        return;
    }
    if (!exists) engine::Log::Info("RestoreProgress: created " + name + " from the downloaded progress", context);
}

}  // namespace

RestoreProgress::RestoreProgress() { Bind("accountId", accountId); }

void RestoreProgress::Reset() { accountId = engine::fsm::Text::None(); }

void RestoreProgress::OnEnter() {
    if (accountId.Value().empty()) return Finish();
    // The callback uses this action, so the action must still exist when the reply comes. Without
    // a reply the loop is skipped and only Finish runs.
    StartRoutine(LeaderboardController::GetProgress(accountId.Value(), [this](std::optional<ProgressContainer> reply) {
        if (reply) {
            for (const Progress& entry : reply->results.values) RestoreOne(entry, Owner().Get());
        }
        Finish();
        return true;
    }));
}

}  // namespace pellowen::Action
