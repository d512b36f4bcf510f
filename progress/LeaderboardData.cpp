/*
 * Converts a parsed leaderboard page into shared display objects.
 */
#include "progress/LeaderboardData.h"

namespace pellowen {

std::shared_ptr<LeaderboardData> LeaderboardData::GetInstance(const Leaderboard& leaderboard) {
    auto data = std::make_shared<LeaderboardData>();
    data->count = leaderboard.count;
    data->leaderboard = leaderboard.leaderboard;
    data->results.reserve(leaderboard.resultList.size());
    // Reads the unpacked entries, not the packed text, and keeps their order, so index i matches
    // in both lists.
    for (const Score& entry : leaderboard.resultList) data->results.push_back(ScoreData::GetInstance(entry));
    return data;
}

}  // namespace pellowen
