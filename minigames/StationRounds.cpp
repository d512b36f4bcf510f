/*
 * Announces a finished round: a log line first, then the event with leaderboard and score, and
 * last a state-machine broadcast that is passed neither.
 */
#include "minigames/StationRounds.h"

#include "engine/core/Log.h"
#include "engine/fsm/StateMachine.h"

namespace Tovak::Quadrel {

engine::Event<const std::string&, int32_t> StationRounds::OnRoundFinished;

void StationRounds::Finish(const std::string& leaderboard, int32_t score) {
    engine::Log::Info(leaderboard + ": round over with " + std::to_string(score));
    OnRoundFinished.Invoke(leaderboard, score);
    engine::fsm::StateMachine::BroadcastEvent(kRoundOverEvent);
}

}  // namespace Tovak::Quadrel
