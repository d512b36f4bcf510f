/*
 * Turns a round's score and time into label text; an unset label is skipped.
 */
#include "minigames/UIManager.h"

#include <cinttypes>
#include <cstdio>

namespace Tovak::Quadrel {

std::string UIManager::ScoreText(int32_t value) {
    // Widened before the sign is dropped, as negating the lowest int32_t would overflow.
    const int64_t v = value;
    char text[24];
    std::snprintf(text, sizeof text, v < 0 ? "-%03" PRId64 : "%03" PRId64, v < 0 ? -v : v);
    return text;
}

void UIManager::UpdateScore(int32_t value) {
    if (score) score->SetText(ScoreText(value));
}

void UIManager::UpdateTime(int32_t value) {
    if (time) time->SetText(std::to_string(value));
}

}  // namespace Tovak::Quadrel
