#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Fills a list box with a leaderboard page (a LeaderboardData): one row per entry, numbered
// from 1 in the order of the reply. The signed-in student's row (account id and student slot)
// is selected, and `position` gets the scroll position that brings it into view.
class SetLeaderboardListAction : public engine::fsm::Action {
public:
    engine::fsm::Object leaderboard;
    engine::fsm::SceneObjectVar listBox;
    engine::fsm::ArrayVar scores;
    engine::fsm::Text accountid;
    engine::fsm::Text currentStudent;
    engine::fsm::Float position;

    SetLeaderboardListAction();
    void Reset() override;
    void OnEnter() override;

    // 1 - row / (entries - 4), the fraction clamped to 0..1 (0 / 0 counts as 0).
    static float PositionFor(int row, int entries);
};

}  // namespace pellowen::Action
