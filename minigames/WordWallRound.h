#pragma once
// The word-search wall's round: the puzzle on `board` (the scene's word search when unset) is
// over when every hidden word is found, and its score, `pointsPerWord` for each word, goes to
// the "word-search" board, the same as the puzzle on a screen. A new puzzle on the same board
// is a new round.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "minigames/WordSearch.h"

namespace Tovak::Quadrel {

class WordWallRound : public engine::Component {
public:
    engine::Ref<WordSearch> board;
    std::string leaderboard = "word-search";
    int32_t pointsPerWord = 10;

protected:
    void OnLateFrame() override;

private:
    bool solved_ = false;
};
ENGINE_COMPONENT(WordWallRound, leaderboard, pointsPerWord);

}  // namespace Tovak::Quadrel
