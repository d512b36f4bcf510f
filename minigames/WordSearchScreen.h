#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "minigames/WordSearch.h"

// The word search as a screen of its own: a canvas with the board in its UI presentation, its
// tile and hint templates, the hint list at the right and the replay button. The app opens it
// as the scene "WordSearch" (once Register has run); the command line and tests build it
// directly into the active scene.
class WordSearchScreen {
public:
    WordSearchScreen() = delete;

    struct Settings {
        int32_t cols = 10;
        int32_t rows = 10;
        std::vector<std::string> words;  // used when pool is empty
        std::string pool;                // ";"-separated entries; used when not empty
        bool usePool = false;
        int32_t maxWords = 0;            // with a pool: how many of its entries are considered
        int32_t maxLetters = 10;
        bool reverse = false;
        bool swipeReverse = false;
        glm::ivec2 screen{800, 600};     // where the board is laid out
    };

    static constexpr const char* kScenePath = "Scenes/Minigames/WordSearch";
    // The pool the scene opens with: a file under content/, found once the app mounts that folder.
    static constexpr const char* kDefaultPool = "words/ages-4-6/animals.txt";

    // Builds the screen into the active scene; the board sets itself up before its first frame.
    static WordSearch& Build(const Settings& settings);
    // Registers the scene "WordSearch": a 10 × 10 board over the default pool (or a few words
    // of its own when the pool is not mounted).
    static void Register();

    // Centre of a cell's tile on the screen, in pixels (after the canvas has laid out).
    static glm::vec2 CellCentre(const WordSearch& board, int32_t x, int32_t y);
};
