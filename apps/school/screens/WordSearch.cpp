// The word search in the app: an 8 × 8 board over one of the young readers' word pools, the
// hints at the right, played by dragging (mouse or finger) or with the arrow keys and Space.
// Each puzzle solved posts the student's score and saves their progress.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/school/Look.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/screens/AppScreens.h"
#include "apps/school/screens/GameResults.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "minigames/WordSearchScreen.h"

namespace school {

namespace {

constexpr int32_t kPointsPerWord = 10;
constexpr int32_t kWordsPerPuzzle = 6;
constexpr int32_t kGridSize = 8;

struct Pool {
    std::string theme;  // the file's name: "animals"
    std::string words;
};

// One of the pools for young readers, a different one now and then.
Pool ChoosePool() {
    const auto folder = ContentFolder() / "words" / "ages-4-6";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        engine::Log::Warning("word search: no word pools in " + folder.string() + "; a few words of its own instead");
        return {"animals", "cat;dog;owl;fish;frog;duck"};
    }
    const auto& file = files[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(files.size())))];
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One line of entries; a line break at its end is no part of the last word.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return {file.stem().string(), text};
}

// "Found 2 of 6", and a cheer once they are all found.
class FoundCount : public engine::Component {
public:
    engine::Ref<WordSearch> board;
    engine::Ref<engine::ui::Label> label;

protected:
    void OnLateFrame() override {
        if (!board || !label) return;
        std::string line;
        if (board->totalWords > 0 && board->identified >= board->totalWords)
            line = "You found them all!";
        else
            line = "Found " + std::to_string(board->identified) + " of " + std::to_string(board->totalWords);
        if (label->text() != line) label->SetText(line);
    }
};

}  // namespace

void RegisterWordSearchScreen() {
    ScreenRegistry::Register("wordsearch", [](ScreenContext& screen) {
        engine::ui::ScreenRect& root = screen.root();
        const Pool pool = ChoosePool();
        WordSearchScreen::Settings s;
        s.parent = &root.transform();
        const bool upright = screen.portrait();
        // The room the root really has (4:3 screens are taller than the reference, phones longer).
        s.screen = glm::ivec2(glm::round(screen.size()));
        s.portrait = upright;
        s.background = Palette::Background;
        // Eight by eight, as suits the short words of young readers, with big letters.
        s.cols = kGridSize;
        s.rows = kGridSize;
        s.letterSize = 0.7f;
        s.usePool = true;
        s.pool = pool.words;
        s.maxWords = kWordsPerPuzzle;
        s.maxLetters = kGridSize;
        s.tileSprite = Look::Rounded();
        s.buttonSlices = glm::vec4(47.0f);
        s.hintSize = TextSizes::Body;
        s.ink = Palette::Ink;
        s.buttonColour = Palette::Teal;
        WordSearch& board = WordSearchScreen::Build(s);

        // Over the board: the title band, the words' heading and the count.
        // Upright, the words' heading sits between the grid and the words, the count under them.
        Look::Text(upright ? Look::Element(root, "title", {0, 1}, {1, 1}, {210, -118}, {-20, -8})
                           : Look::Element(root, "title", {0, 1}, {0.7f, 1}, {260, -118}, {0, -8}),
                   "Word search", TextSizes::Title, Palette::Teal);
        Look::Text(upright ? Look::Element(root, "find", {0.05f, 0.3f}, {0.95f, 0.3f}, {0, 4}, {0, 50})
                           : Look::Element(root, "find", {0.7f, 0.79f}, {0.97f, 0.79f}, {0, 8}, {0, 64}),
                   "Words about " + pool.theme + ":", TextSizes::Body, Palette::SoftInk);
        auto& count = root.sceneObject().Add<FoundCount>();
        count.board = engine::Ref<WordSearch>(&board);
        count.label = engine::Ref<engine::ui::Label>(
            Look::Text(upright ? Look::Element(root, "found", {0.05f, 0.1f}, {0.95f, 0.13f})
                               : Look::Element(root, "found", {0.7f, 0.2f}, {0.97f, 0.28f}),
                       "", TextSizes::Body, Palette::Ink));
        BackButton(root, screen);

        engine::Ref<WordSearch> watched(&board);
        WhenFinished(
            board.sceneObject(),
            [watched] { return watched && watched->totalWords > 0 && watched->identified >= watched->totalWords; },
            [watched] {
                if (watched) SaveGameResult(kWordSearchGame, watched->totalWords * kPointsPerWord);
            });
    });
}

}  // namespace school
