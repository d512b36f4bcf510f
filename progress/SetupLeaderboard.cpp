/*
 * Passes the secret and address on to the leaderboard client when both are filled in, and finishes
 * at once whether or not it did.
 */
#include "progress/SetupLeaderboard.h"

#include "progress/LeaderboardController.h"

namespace pellowen::Action {

SetupLeaderboard::SetupLeaderboard() {
    Bind("secret", secret);
    Bind("url", url);
}

void SetupLeaderboard::Reset() {
    secret = engine::fsm::Text::None();
    url = engine::fsm::Text::None();
}

void SetupLeaderboard::OnEnter() {
    if (!secret.Value().empty() && !url.Value().empty()) LeaderboardController::Setup(secret.Value(), url.Value());
    Finish();
}

}  // namespace pellowen::Action
