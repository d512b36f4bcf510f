#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Reads one student's entry on a leaderboard into its outputs; a failed read leaves them as
// they were. Finishes once the reply is in.
class GetStudentScoreAction : public engine::fsm::Action {
public:
    engine::fsm::Text leaderboard;
    engine::fsm::Text username;
    engine::fsm::Text student;
    engine::fsm::Object scoreData;  // a ScoreData
    engine::fsm::Int score;
    engine::fsm::Int badge;
    engine::fsm::Int position;

    GetStudentScoreAction();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace pellowen::Action
