#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/routine/Routine.h"
#include "progress/Leaderboard.h"
#include "progress/ProgressContainer.h"
#include "progress/Score.h"

namespace pellowen {

// Client of the learning service's leaderboard and progress scripts. Every operation is a
// routine the caller starts on a component; it sends one GET, waits for the reply without
// blocking the frame, and calls the callback exactly once: with the parsed record, or with
// nothing on any failure (also before Setup, when nothing is sent). The callbacks' boolean
// result is ignored.
class LeaderboardController {
public:
    using ScoreCallback = std::function<bool(std::optional<Score>)>;
    using LeaderboardCallback = std::function<bool(std::optional<Leaderboard>)>;
    using ProgressCallback = std::function<bool(std::optional<ProgressContainer>)>;
    // Brings "ok" on success; the reply body is not read.
    using OkCallback = std::function<bool(std::optional<std::string>)>;

    // The first call creates the instance with the shared secret and the service base address
    // (used as given: a base ending in "/" gives two slashes before the script name); later
    // calls return that instance unchanged.
    static LeaderboardController& Setup(std::string secret, std::string url);
    // Null until Setup has run.
    static LeaderboardController* Instance();
    // Ends the instance, so that the next Setup takes effect again: for a process that starts
    // over without ending (the tests run many cases in one process).
    static void Forget();

    static engine::Routine PostScore(std::string leaderboard, std::string username, std::string student,
                                     std::string student_name, std::string country, std::string avatar,
                                     int32_t score, ScoreCallback callback);
    static engine::Routine GetUserScore(std::string leaderboard, std::string username, std::string student,
                                        ScoreCallback callback);
    static engine::Routine GetLeaderboardScores(std::string leaderboard, int32_t start, int32_t limit,
                                                LeaderboardCallback callback);
    static engine::Routine UpadteCourse(std::string accountid, std::string course, OkCallback callback);
    static engine::Routine UpadteProgress(std::string accountid, std::string student, int32_t points,
                                          std::string course, std::string progress, OkCallback callback);
    static engine::Routine GetProgress(std::string accountid, ProgressCallback callback);
    // Tells the service that an account record was uploaded, so entries copied from it refresh.
    static engine::Routine UpdateInfo(std::string accountid, OkCallback callback);

    const std::string& ServerURL() const { return _serverURL; }

    // Why the latest operation called back with nothing: the HTTP status and the error text
    // of the reply's body, the transport's reason, or why the reply could not be read. Empty
    // once an operation succeeded. The callbacks carry no reason, and tools must show one.
    static const std::string& LastFailure();

    // The "hash" of a score post: lowercase hex MD5 of leaderboard + username (unescaped) +
    // score in decimal + the shared secret.
    std::string ScoreHash(const std::string& leaderboard, const std::string& username, int32_t score) const;

private:
    LeaderboardController(std::string secret, std::string url);

    static std::unique_ptr<LeaderboardController> _instance;
    std::string _secretKey;
    std::string _serverURL;
};

}  // namespace pellowen
