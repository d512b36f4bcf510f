/*
 * Turns a saved progress file into one upload: a number, a joined text and a JSON string. OnEnter
 * finds and reads the file, builds the three values and starts the request, whose callback
 * finishes the action. The account id is checked last, so a missing or unreadable file is reported
 * even when there is no account to upload to.
 */
#include "progress/SaveProgress.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/fsm/VariablesFile.h"
#include "progress/LeaderboardController.h"
#include "progress/ProgressData.h"
#include "progress/ProgressFile.h"

namespace pellowen::Action {

SaveProgress::SaveProgress() {
    Bind("accountId", accountId);
    Bind("student", student);
    Bind("filename", filename);
    Bind("notFoundEvent", notFoundEvent);
}

void SaveProgress::Reset() {
    accountId = student = filename = engine::fsm::Text::None();
    notFoundEvent = engine::fsm::EventRef::None();
}

void SaveProgress::OnEnter() {
    auto path = engine::fsm::VariablesFile::InDataFolder(filename.Value());
    std::error_code ignored;
    // This overload of exists does not throw; a failed lookup returns false and so counts as a
    // missing file.
    if (!path || !std::filesystem::exists(*path, ignored)) {
        // A name that cannot be a file of the data folder names no file there either.
        if (!path) engine::Log::Error("SaveProgress: " + path.error(), Owner().Get());
        SendEvent(notFoundEvent);
        return;
    }
    auto record = engine::fsm::VariablesFile::Read(*path);
    if (!record) {
        engine::Log::Error("SaveProgress: " + record.error() + "; nothing was sent", Owner().Get());
        return Finish();
    }

    // The points are the first integer of the record, so the order of the integers in the file
    // matters; a record without integers sends 0.
    const int32_t points = record->ints.empty() ? 0 : record->ints.front().value;
    std::string course;
    for (size_t i = 0; i < record->strings.size(); ++i) {
        if (i > 0) course += "|";
        course += record->strings[i].value;
    }
    const std::string progress = ProgressData{ProgressFile::Containers(*record)}.ToJson();

    if (accountId.Value().empty()) return Finish();
    StartRoutine(LeaderboardController::UpadteProgress(accountId.Value(), student.Value(), points, std::move(course),
                                                       progress, [this](std::optional<std::string>) {
                                                           engine::Log::Info("Finish update progress.");
                                                           Finish();
                                                           return true;
                                                       }));
}

}  // namespace pellowen::Action
