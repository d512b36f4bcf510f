/*
 * Compares found words with a nonzero total late in each frame, reports the score on the change to
 * solved, and rearms once unsolved.
 */
#include "minigames/WordWallRound.h"

#include "minigames/StationRounds.h"

namespace Tovak::Quadrel {

void WordWallRound::OnLateFrame() {
    WordSearch* puzzle = board ? board.Get() : WordSearch::instance.Get();
    const bool solved = puzzle && puzzle->totalWords > 0 && puzzle->identified >= puzzle->totalWords;
    if (solved && !solved_) StationRounds::Finish(leaderboard, puzzle->totalWords * pointsPerWord);
    solved_ = solved;
}

}  // namespace Tovak::Quadrel
