/*
 * Recovers from a student progress file that is missing or cannot be read. OnEnter checks the path
 * and the account, then starts a download whose callback does the rest: it picks the student's
 * entry, moves the old file aside and writes the downloaded copy in its place. Nothing on disk
 * changes until a reply has arrived, and nothing is written before the old file has been renamed.
 * The error exits go through Fail, which logs and then sends the failure event.
 */
#include "progress/RecoverProgress.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/fsm/VariablesFile.h"
#include "progress/LeaderboardController.h"
#include "progress/ProgressFile.h"

namespace pellowen::Action {

namespace {

// A free name beside `path` for keeping a file that cannot be read.
std::filesystem::path AsideName(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::path aside = path;
    aside += ".damaged";
    // Tries ".damaged", then ".damaged-2", ".damaged-3" and so on until no entry has the name. A
    // rename can replace an existing file, so returning a taken name could cost an earlier kept
    // one. symlink_status looks at the entry itself, so a dangling link counts as taken too.
    for (int n = 2; std::filesystem::symlink_status(aside, ignored).type() != std::filesystem::file_type::not_found;
         ++n) {
        aside = path;
        aside += ".damaged-" + std::to_string(n);
    }
    return aside;
}

}  // namespace

RecoverProgress::RecoverProgress() {
    Bind("accountId", accountId);
    Bind("student", student);
    Bind("filename", filename);
    Bind("noCopyEvent", noCopyEvent);
    Bind("failedEvent", failedEvent);
}

void RecoverProgress::Reset() {
    accountId = student = filename = engine::fsm::Text::None();
    noCopyEvent = failedEvent = engine::fsm::EventRef::None();
}

void RecoverProgress::Fail(const std::string& why) {
    engine::Log::Warning("RecoverProgress: " + why + "; this game's progress is not saved", Owner().Get());
    if (failedEvent.IsNone()) return;  // without a way out the flow waits here rather than write
    SendEvent(failedEvent);
}

void RecoverProgress::OnEnter() {
    auto path = engine::fsm::VariablesFile::InDataFolder(filename.Value());
    if (!path) return Fail(path.error());
    if (accountId.Value().empty()) return Fail("there is no account to ask for " + filename.Value());
    // The callback gets its own copy of the path, because the local optional is gone once OnEnter
    // has returned.
    StartRoutine(LeaderboardController::GetProgress(
        accountId.Value(), [this, path = *path](std::optional<ProgressContainer> reply) {
            const std::string name = filename.Value();
            if (!reply) {
                Fail(name + " cannot be read and the service cannot be reached (" +
                     LeaderboardController::LastFailure() + "); the file is left as it is");
                return true;
            }
            // Points into the reply, so it must not be kept beyond this callback. If the reply
            // lists the student twice, the last entry wins.
            const Progress* copy = nullptr;
            for (const Progress& entry : reply->results.values)
                if (entry.student == student.Value()) copy = &entry;

            std::error_code error;
            std::string kept = "there was no file";
            if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found) {
                const std::filesystem::path aside = AsideName(path);
                std::filesystem::rename(path, aside, error);
                if (error) {
                    Fail(name + " cannot be read, nor be moved aside: " + error.message());
                    return true;
                }
                kept = name + " could not be read and is kept as " + aside.filename().string();
            }
            if (!copy) {
                engine::Log::Warning("RecoverProgress: " + kept + "; the service holds no progress of student " +
                                         student.Value() + ", so it starts again",
                                     Owner().Get());
                if (noCopyEvent.IsNone()) Finish();
                else SendEvent(noCopyEvent);
                return true;
            }
            // If this fails, the old file still exists under its new name, and the text in `kept`
            // tells the log where.
            if (auto written = engine::fsm::VariablesFile::Write(path, ProgressFile::Create(*copy)); !written) {
                Fail(kept + "; the service's copy cannot be written: " + written.error());
                return true;
            }
            engine::Log::Warning("RecoverProgress: " + kept + "; the service's copy of student " + student.Value() +
                                     "'s progress was taken",
                                 Owner().Get());
            Finish();
            return true;
        }));
}

}  // namespace pellowen::Action
