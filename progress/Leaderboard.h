#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/data/Record.h"
#include "progress/Score.h"

namespace pellowen {

// One page of a leaderboard. The service packs the entries into `results` as Score objects
// joined by "|"; GetInstance unpacks them into `resultList`.
struct Leaderboard {
    int32_t count = 0;  // as the service reports it; not compared with the entries
    std::string leaderboard;
    std::string results;
    std::vector<Score> resultList;

    static engine::Result<Leaderboard> GetInstance(std::string_view json);
};
ENGINE_RECORD(Leaderboard, count, leaderboard, results, resultList);

}  // namespace pellowen
