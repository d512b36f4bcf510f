#pragma once
// Where a round played at one of the school's game stations ends: each station's round
// component tells this event of the finished round, with the board its score belongs on. The
// app listens and posts the score and the student's progress like any other game's.

#include <cstdint>
#include <string>

#include "engine/core/Event.h"

namespace Tovak::Quadrel {

class StationRounds {
public:
    // Sent to the scene's state machines as well, so a station's graph can show its end.
    static constexpr const char* kRoundOverEvent = "ROUND OVER";

    // The board's name and the round's score.
    static engine::Event<const std::string&, int32_t> OnRoundFinished;

    static void Finish(const std::string& leaderboard, int32_t score);
};

}  // namespace Tovak::Quadrel
