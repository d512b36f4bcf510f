/*
 * Looks up one student's entry on a leaderboard and spreads it over several state machine
 * variables. OnEnter sends the three input fields to LeaderboardController, and the callback fills
 * the outputs before it ends the action.
 */
#include "progress/GetStudentScoreAction.h"

#include "progress/LeaderboardController.h"
#include "progress/ScoreData.h"

namespace pellowen::Action {

GetStudentScoreAction::GetStudentScoreAction() {
    Bind("leaderboard", leaderboard);
    Bind("username", username);
    Bind("student", student);
    Bind("scoreData", scoreData);
    Bind("score", score);
    Bind("badge", badge);
    Bind("position", position);
}

void GetStudentScoreAction::Reset() {
    leaderboard = username = student = engine::fsm::Text::None();
    scoreData = engine::fsm::Object::None();
    // The outputs start as None rather than 0.
    score = badge = position = engine::fsm::Int::None();
}

void GetStudentScoreAction::OnEnter() {
    // Only the leaderboard name is checked; an empty username or student is passed on as it is.
    if (leaderboard.Value().empty()) return Finish();
    StartRoutine(LeaderboardController::GetUserScore(leaderboard.Value(), username.Value(), student.Value(),
                                                     [this](std::optional<Score> entry) {
                                                         // The four outputs are set together or not at all.
                                                         // With no entry they keep their earlier values, and
                                                         // the action still finishes.
                                                         if (entry) {
                                                             scoreData.Set(ScoreData::GetInstance(*entry));
                                                             score.Set(entry->score);
                                                             badge.Set(entry->badge);
                                                             position.Set(entry->position);
                                                         }
                                                         Finish();
                                                         return true;
                                                     }));
}

}  // namespace pellowen::Action
