#pragma once

#include "engine/fsm/Action.h"

namespace demo {

// Prints a fetched leaderboard page (a LeaderboardData) as a table, rows numbered in the order
// the service sent them, and checks that the page holds the entries of `students` students of
// the account `accountId`. Rows of other accounts are shown too, told apart from this one's.
// A page without enough of the account's entries fails the step like a Check does.
class ShowLeaderboard : public engine::fsm::Action {
public:
    engine::fsm::Object leaderboard;
    engine::fsm::Text accountId;
    engine::fsm::Int students;
    engine::fsm::EventRef failedEvent;

    ShowLeaderboard();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace demo
