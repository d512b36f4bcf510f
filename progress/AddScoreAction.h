#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Posts a student's score to a leaderboard and finishes when the service has answered,
// whatever the answer.
class AddScoreAction : public engine::fsm::Action {
public:
    engine::fsm::Text leaderboard;
    engine::fsm::Text username;  // the parent account id
    engine::fsm::Text student;
    engine::fsm::Text studentName;
    engine::fsm::Text country;
    engine::fsm::Text avatar;
    engine::fsm::Int score;

    AddScoreAction();
    void Reset() override;
    void OnEnter() override;
};

}  // namespace pellowen::Action
