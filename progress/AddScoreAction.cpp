/*
 * Posts one score from within a state machine. The constructor ties the fields to their names,
 * Reset restores their defaults, and OnEnter hands their values to LeaderboardController as a
 * routine whose callback ends the action.
 */
#include "progress/AddScoreAction.h"

#include "progress/LeaderboardController.h"

namespace pellowen::Action {

AddScoreAction::AddScoreAction() {
    Bind("leaderboard", leaderboard);
    Bind("username", username);
    Bind("student", student);
    Bind("studentName", studentName);
    Bind("country", country);
    Bind("avatar", avatar);
    Bind("score", score);
}

void AddScoreAction::Reset() {
    leaderboard = username = student = studentName = country = avatar = engine::fsm::Text::None();
    score = engine::fsm::Int(0);
}

void AddScoreAction::OnEnter() {
    // Without a leaderboard or a username nothing is sent; finishing at once keeps the state
    // machine from waiting for a reply that will not come.
    if (leaderboard.Value().empty() || username.Value().empty()) return Finish();
    StartRoutine(LeaderboardController::PostScore(leaderboard.Value(), username.Value(), student.Value(),
                                                  studentName.Value(), country.Value(), avatar.Value(),
                                                  score.Value(), [this](std::optional<Score>) {
                                                      Finish();
                                                      return true;
                                                  }));
}

}  // namespace pellowen::Action
