#pragma once
// The leaderboard and progress scripts: plain GETs with query strings, answered with JSON
// records. A failure is an HTTP error status with a text holding "error", so the client
// sees it both as a failed request and as an error body.

#include <functional>
#include <string>

#include "service/Reply.h"

namespace learning {

class Storage;

class LeaderboardScripts {
public:
    using Log = std::function<void(const std::string&)>;
    LeaderboardScripts(Storage& storage, std::string secret, Log log);

    Reply Add(const Params& query);
    Reply Get(const Params& query);
    Reply All2(const Params& query);
    Reply Update(const Params& query);
    Reply UpdateCourse(const Params& query);
    Reply UpdateProgress(const Params& query);
    Reply GetProgress(const Params& query);

    // The hash a client sends with a score: MD5 over leaderboard, user name, score and
    // the shared secret, in lowercase hexadecimal.
    static std::string ScoreHash(const std::string& leaderboard, const std::string& username,
                                 const std::string& score, const std::string& secret);

private:
    Reply StorageFailure(const std::string& detail);

    Storage& storage_;
    std::string secret_;
    Log log_;
};

}  // namespace learning
