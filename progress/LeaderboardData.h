#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/DataObject.h"
#include "progress/Leaderboard.h"
#include "progress/ScoreData.h"

namespace pellowen {

// Display form of a leaderboard page, held by state-machine object variables.
class LeaderboardData : public engine::DataObject {
public:
    int32_t count = 0;
    std::string leaderboard;
    std::vector<std::shared_ptr<ScoreData>> results;

    static std::shared_ptr<LeaderboardData> GetInstance(const Leaderboard& leaderboard);
};

}  // namespace pellowen
