/*
 * Requests a range of leaderboard entries from within a state machine. OnEnter starts the request
 * as a routine, and its callback wraps the reply in a LeaderboardData before ending the action.
 */
#include "progress/GetLeaderboardScoreAction.h"

#include "progress/LeaderboardController.h"
#include "progress/LeaderboardData.h"

namespace pellowen::Action {

GetLeaderboardScoreAction::GetLeaderboardScoreAction() {
    Bind("leaderboard", leaderboard);
    Bind("start", start);
    Bind("limit", limit);
    Bind("storeLeaderboard", storeLeaderboard);
}

void GetLeaderboardScoreAction::Reset() {
    leaderboard = engine::fsm::Text::None();
    start = engine::fsm::Int(0);
    // Unless set otherwise, a request asks for 20 entries from start 0.
    limit = engine::fsm::Int(20);
    storeLeaderboard = engine::fsm::Object::None();
}

void GetLeaderboardScoreAction::OnEnter() {
    // No request is made without a leaderboard name, and storeLeaderboard keeps its value.
    if (leaderboard.Value().empty()) return Finish();
    StartRoutine(LeaderboardController::GetLeaderboardScores(leaderboard.Value(), start.Value(), limit.Value(),
                                                             [this](std::optional<Leaderboard> page) {
                                                                 // The result is stored before Finish, so whatever
                                                                 // runs next already finds it.
                                                                 if (page)
                                                                     storeLeaderboard.Set(LeaderboardData::GetInstance(*page));
                                                                 Finish();
                                                                 return true;
                                                             }));
}

}  // namespace pellowen::Action
