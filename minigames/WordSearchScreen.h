#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/graphics/Color.h"
#include "engine/graphics/Sprite.h"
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
        // Upright: the grid across the width, the words under it and the replay button below.
        bool portrait = false;

        // Where the screen goes: none makes it a canvas of its own; an element (an app's
        // screen root, `screen` units wide and high) has the board fill it, with the grid
        // kept at its place in that element whatever the window's size.
        engine::Transform* parent = nullptr;
        std::optional<engine::graphics::Color> background;  // none: nothing behind the board
        // The look: a picture for tiles and the replay button (none: plain squares), the
        // hints' text size and colour, the replay button's colour.
        engine::graphics::SpritePtr tileSprite;
        glm::vec4 buttonSlices{0.0f};  // the picture's nine-slice border on the button; zero: stretched
        float hintSize = 22;
        float letterSize = 0.6f;  // a tile's letter, in tile sizes
        engine::graphics::Color ink{0.15f, 0.15f, 0.3f, 1};
        engine::graphics::Color buttonColour{0.3f, 0.65f, 0.35f, 1};
        // The arrow keys move a cursor over the grid; Space or Enter starts and ends a word.
        bool keys = true;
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
