#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"

// A simple word grid: draws a few words from a list and lays their letters, upper-cased, as
// text elements in its own rectangle, once, before its first frame. It neither fills the free
// cells nor reads input. Cells are (x, y): x to the right (0 .. width-1), y upwards.
class WordSearchGameManager : public engine::Component {
public:
    std::vector<std::string> wordList;
    int32_t numWords = 4;
    engine::Ref<engine::ui::Label> letterPrefab;
    int32_t width = 10;
    int32_t height = 8;

    std::vector<std::string> wordsSelected;
    std::vector<std::string> wordsToShuffle;
    std::vector<std::vector<std::string>> lettersGrid;  // [width][height]
    engine::Ref<engine::ui::ScreenRect> thisRect;

    void WordsInit();
    void LettersInit();
    bool IsGridEmpty(int32_t x, int32_t y) const;

protected:
    void OnFirstFrame() override;
};
