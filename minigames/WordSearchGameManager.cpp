#include "minigames/WordSearchGameManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/Canvas.h"
#include "engine/data/Text.h"

namespace {

using engine::Log;
using engine::Random;
namespace text = engine::data;

}  // namespace

void WordSearchGameManager::OnFirstFrame() {
    thisRect = engine::Ref<engine::ui::ScreenRect>(Find<engine::ui::ScreenRect>());
    // The cells are fractions of the rectangle's size, which must be settled first.
    if (thisRect)
        if (auto* canvas = thisRect->canvas()) canvas->LayoutNow();
    WordsInit();
    LettersInit();
}

void WordSearchGameManager::WordsInit() {
    wordsToShuffle = wordList;
    wordsSelected.clear();
    if (numWords > static_cast<int32_t>(wordsToShuffle.size()))
        Log::Warning("The list has " + std::to_string(wordsToShuffle.size()) + " words, fewer than the " +
                         std::to_string(numWords) + " asked for; all of them are drawn",
                     this);
    for (int32_t n = 0; n < numWords && !wordsToShuffle.empty(); ++n) {
        // The upper bound is one short of the count, as the grid has always drawn: the word
        // last in the list stays while another one remains.
        const int last = static_cast<int>(wordsToShuffle.size()) - 1;
        const int index = std::clamp(Random::Range(0, last), 0, last);
        wordsSelected.push_back(wordsToShuffle[static_cast<size_t>(index)]);
        wordsToShuffle.erase(wordsToShuffle.begin() + index);
    }
}

bool WordSearchGameManager::IsGridEmpty(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= static_cast<int32_t>(lettersGrid.size())) return true;
    const auto& column = lettersGrid[static_cast<size_t>(x)];
    if (y >= static_cast<int32_t>(column.size())) return true;
    return column[static_cast<size_t>(y)].empty();
}

void WordSearchGameManager::LettersInit() {
    const int32_t w = std::max(width, 0), h = std::max(height, 0);
    lettersGrid.assign(static_cast<size_t>(w), std::vector<std::string>(static_cast<size_t>(h)));
    for (const std::string& word : wordsSelected) {
        const std::u16string units = text::ToUtf16(word);
        const auto length = static_cast<int32_t>(units.size());

        const int32_t dy = Random::Range(-1, 1);
        const int32_t dx = dy != 0 ? Random::Range(0, 2) : 1;
        Log::Info("Word length " + std::to_string(length) + " x dir: " + std::to_string(dx) +
                      " y dir: " + std::to_string(dy),
                  this);
        if (length == 0) continue;

        // Start ranges exclude their upper bound; one that is empty or reversed means the word
        // does not fit this grid at all.
        const int32_t xHigh = dx != 0 ? w - length - 1 : w - 1;
        const int32_t yLow = dy != 0 ? length : 0;
        const int32_t yHigh = h - 1;
        if (xHigh < 0 || yHigh < yLow) {
            Log::Warning("No room for \"" + word + "\" in a grid of " + std::to_string(w) + " x " + std::to_string(h), this);
            continue;
        }
        int32_t x = Random::Range(0, xHigh);
        int32_t y = Random::Range(yLow, yHigh);

        // The start moves along the word's direction while its cell is taken; then the whole run
        // must lie in the grid and meet only free cells or the same letters, else the word is
        // left out rather than written over another one.
        for (int32_t step = 0; step < length && !IsGridEmpty(x, y); ++step) {
            Log::Info("Shift Grid", this);
            x += dx;
            y += dy;
        }
        bool fits = true;
        for (int32_t k = 0; k < length && fits; ++k) {
            const int32_t cx = x + k * dx, cy = y + k * dy;
            if (cx < 0 || cy < 0 || cx >= w || cy >= h) {
                fits = false;
                break;
            }
            const std::string letter = text::ToUpper(text::ToUtf8(std::u16string_view(&units[static_cast<size_t>(k)], 1)));
            const std::string& there = lettersGrid[static_cast<size_t>(cx)][static_cast<size_t>(cy)];
            if (!there.empty() && there != letter) fits = false;
        }
        if (!fits) {
            Log::Warning("No room for \"" + word + "\" without covering another word; left out", this);
            continue;
        }

        const glm::vec2 size = thisRect ? thisRect->size() : glm::vec2(0.0f);
        for (int32_t k = 0; k < length; ++k) {
            const std::string letter = text::ToUpper(text::ToUtf8(std::u16string_view(&units[static_cast<size_t>(k)], 1)));
            if (letterPrefab) {
                if (engine::ui::Label* made = engine::Copy(*letterPrefab, &transform())) {
                    made->SetText(letter);
                    if (auto* rect = made->Find<engine::ui::ScreenRect>())
                        rect->SetAnchorOffset({size.x / static_cast<float>(w) * static_cast<float>(x),
                                               size.y / static_cast<float>(h) * static_cast<float>(y)});
                }
            }
            Log::Info(letter + " (" + std::to_string(x) + ", " + std::to_string(y) + ")", this);
            lettersGrid[static_cast<size_t>(x)][static_cast<size_t>(y)] = letter;
            x += dx;
            y += dy;
        }
    }
}
