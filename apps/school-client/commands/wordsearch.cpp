// school-client wordsearch [--cols N] [--rows N] (--words W1,W2,... | --pool FILE [--max-words N])
//                          [--max-letters N] [--reverse] [--swipe-reverse] [--seed N] [--solve] [--json]
//
// Builds a word search board (the UI presentation, headless) with those settings, runs it for a
// frame and prints it: a grid of letters, top row first, then where each word is hidden; or,
// with --json, one object with the cells (cells[x][y], y growing upwards), the hidden words
// (first cell and direction), the words left out and what the board counts. With --solve a
// scripted touch is dragged over each hidden word's tiles first, through the UI event system.
// Words too long for the grid are left out like words that find no place. Exit status: 0, 1
// when the pool cannot be read (not a file, not UTF-8 text, no word in it), 2 for wrong usage
// (no word in --words, a word that is not UTF-8 text).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "apps/school-client/CommandRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/data/Text.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "minigames/WordSearchScreen.h"

namespace {

// Characters as the board's tiles hold them: one per code point of the UTF-8 text.
std::size_t TileCount(const std::string& word) {
    std::size_t n = 0;
    for (unsigned char c : word) n += (c & 0xC0) != 0x80;
    return n;
}

std::string Heading(int32_t dx, int32_t dy) {
    const char* vertical = dy > 0 ? "up" : (dy < 0 ? "down" : "");
    const char* horizontal = dx > 0 ? "right" : (dx < 0 ? "left" : "");
    if (!*vertical) return horizontal;
    if (!*horizontal) return vertical;
    return std::string(vertical) + "-" + horizontal;
}

struct WordSearchOptions {
    int32_t cols = 10;
    int32_t rows = 10;
    std::string wordList;
    std::string pool;
    std::optional<int32_t> maxWords;
    std::optional<int32_t> maxLetters;
    bool reverse = false;
    bool swipeReverse = false;
    std::optional<uint32_t> seed;
    bool solve = false;
    bool json = false;
};

constexpr float kFrame = 1.0f / 60.0f;

// The pool file's text, or why there is none: a folder or a device is no pool.
std::optional<std::string> ReadText(const std::string& path, std::string& why) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        why = std::filesystem::exists(path, error) ? "it is not a file" : "there is no such file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        why = "it cannot be read";
        return std::nullopt;
    }
    return text.str();
}

bool HasAWord(const std::string& text, char separator) {
    std::string entry;
    for (const char c : text + separator) {
        if (c != separator) {
            entry += c;
            continue;
        }
        if (!engine::data::Trim(entry).empty()) return true;
        entry.clear();
    }
    return false;
}

int Run(const WordSearchOptions& o) {
    WordSearchScreen::Settings s;
    s.cols = o.cols;
    s.rows = o.rows;
    if (!o.pool.empty()) {
        std::string why;
        auto text = ReadText(o.pool, why);
        if (!text) return school::Fail("cannot read the pool " + o.pool + ": " + why);
        // Broken bytes would become tiles of the replacement character.
        if (!engine::data::IsValidUtf8(*text)) return school::Fail("the pool " + o.pool + " is not UTF-8 text");
        if (!HasAWord(*text, ';')) return school::Fail("the pool " + o.pool + " holds no word");
        s.usePool = true;
        s.pool = *text;
        // Without --max-words every entry of the pool is considered.
        size_t entries = 1;
        for (char c : *text) entries += c == ';';
        s.maxWords = o.maxWords.value_or(static_cast<int32_t>(entries));
    } else {
        std::vector<std::string> words{std::string()};
        for (const char c : o.wordList) {
            if (c == ',') words.emplace_back();
            else words.back() += c;
        }
        for (const std::string& w : words) {
            if (!engine::data::IsValidUtf8(w)) return school::UsageError("--words: a word is not UTF-8 text");
            if (!engine::data::Trim(w).empty()) s.words.push_back(w);
        }
        if (s.words.empty()) return school::UsageError("--words: no word is given");
    }
    s.maxLetters = o.maxLetters.value_or(std::max(o.cols, o.rows));
    s.reverse = o.reverse;
    s.swipeReverse = o.swipeReverse;
    if (o.seed) engine::Random::Seed(*o.seed);

    auto device = std::make_shared<engine::input::ScriptedDevice>();
    device->SetScreen(s.screen);
    engine::input::Input::UseDevice(device);
    engine::Engine::Step(kFrame);  // the screen size is read

    WordSearch& board = WordSearchScreen::Build(s);
    engine::Ref<WordSearch> handle(&board);
    engine::Engine::Step(kFrame);  // set-up runs before the board's first frame
    engine::Engine::Step(kFrame);

    if (o.solve) {
        const std::vector<WordSearch::Placement> hidden = board.placements;
        for (const auto& p : hidden) {
            std::vector<glm::vec2> path;
            for (int32_t k = 0; k < p.length; ++k)
                path.push_back(WordSearchScreen::CellCentre(board, p.x + k * p.dx, p.y + k * p.dy));
            device->Now().TouchPath(1, path);
            for (size_t f = 0; f < path.size() + 2 && handle; ++f) engine::Engine::Step(kFrame);
        }
    }
    if (!handle) return school::Fail("the board went away while it ran");

    const bool replayShown = board.replayButton && board.replayButton->sceneObject().IsActive();
    if (o.json) {
        nlohmann::ordered_json out;
        out["cols"] = board.gridX;
        out["rows"] = board.gridY;
        out["cells"] = board.matrix;
        nlohmann::ordered_json hidden = nlohmann::ordered_json::array();
        for (const auto& p : board.placements)
            hidden.push_back({{"word", p.word}, {"x", p.x}, {"y", p.y}, {"dx", p.dx}, {"dy", p.dy}});
        out["hidden"] = hidden;
        out["dropped"] = board.droppedWords;
        out["found"] = board.identified;
        out["totalWords"] = board.totalWords;
        out["replayShown"] = replayShown;
        std::printf("%s\n", out.dump().c_str());
        return 0;
    }
    std::string text;
    for (int32_t y = board.gridY - 1; y >= 0; --y) {
        for (int32_t x = 0; x < board.gridX; ++x) {
            if (x) text += ' ';
            const std::string& cell = board.matrix[static_cast<size_t>(x)][static_cast<size_t>(y)];
            text += cell.empty() ? "." : cell;
        }
        text += '\n';
    }
    // Told as the grid above is read: columns from the left, rows from the top, both from 1.
    for (const auto& p : board.placements)
        text += "hidden " + p.word + " at column " + std::to_string(p.x + 1) + ", row " +
                std::to_string(board.gridY - p.y) + ", going " + Heading(p.dx, p.dy) + "\n";
    const std::size_t longerSide = static_cast<std::size_t>(std::max(board.gridX, board.gridY));
    for (const auto& w : board.droppedWords)
        text += "left out " + w +
                (TileCount(w) >= longerSide
                     ? " (a word is hidden only along a side longer than itself)\n"
                     : " (no place found for it)\n");
    text += "found " + std::to_string(board.identified) + " of " + std::to_string(board.totalWords) +
            (replayShown ? "; the replay button shows\n" : "\n");
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

void Define(CLI::App& app) {
    auto o = std::make_shared<WordSearchOptions>();
    app.add_option("--cols", o->cols, "columns of the grid, 0 to 100")->capture_default_str()->check(CLI::Range(0, 100));
    app.add_option("--rows", o->rows, "rows of the grid, 0 to 100")->capture_default_str()->check(CLI::Range(0, 100));
    // One argument, split at its commas here: as a list, an argument that split into nothing
    // took the options after it as words.
    auto* words = app.add_option("--words", o->wordList, "the words to hide, separated by commas");
    auto* pool = app.add_option("--pool", o->pool, "a word pool file: entries separated by \";\"");
    words->excludes(pool);
    app.add_option("--max-words", o->maxWords, "how many pool entries are considered (default: all)")
        ->needs(pool)
        ->check(CLI::Range(0, 100000));
    app.add_option("--max-letters", o->maxLetters, "longest word admitted (default: the grid's longer side); a word is hidden only along a side "
                   "longer than itself")
        ->check(CLI::Range(0, 100000));
    app.add_flag("--reverse", o->reverse, "hide words in all eight directions");
    app.add_flag("--swipe-reverse", o->swipeReverse, "a swipe also counts when it spells a word backwards");
    app.add_option("--seed", o->seed, "seed of the random source, for a repeatable board");
    app.add_flag("--solve", o->solve, "drag a scripted touch over every hidden word before printing");
    app.add_flag("--json", o->json, "print one JSON object");
    app.callback([o, words, pool] {
        if (words->count() == 0 && pool->count() == 0) throw CLI::RequiredError("--words or --pool");
        school::Choose([o] { return Run(*o); });
    });
}

const school::CommandRegistrar registrar{"wordsearch", "build a word search board, optionally solve it, and print it",
                                         Define};

}  // namespace
