#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Fetches one page of a leaderboard into `storeLeaderboard` (a LeaderboardData); a failed
// fetch leaves it as it was. Finishes once the reply is in.
class GetLeaderboardScoreAction : public engine::fsm::Action {
public:
    engine::fsm::Text leaderboard;
    engine::fsm::Int start;
    engine::fsm::Int limit;
    engine::fsm::Object storeLeaderboard;

    GetLeaderboardScoreAction();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace pellowen::Action
