#include "minigames/WordSearchKeys.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/ScreenRect.h"
#include "minigames/WordSearchScreen.h"

using engine::input::Input;
using engine::input::Key;

engine::Ref<WordSearchKeys> WordSearchKeys::current_;

void WordSearchKeys::OnCreated() { current_ = engine::Ref<WordSearchKeys>(this); }

void WordSearchKeys::OnDisabled() {
    // A word half chosen when the board goes away is dropped, not ended later.
    selecting = false;
    phase_ = WordSearch::PointerPhase::None;
}

void WordSearchKeys::OnDestroyed() {
    if (current_.Get() == this) current_.Reset();
}

std::optional<WordSearch::Pointer> WordSearchKeys::KeyPointer() {
    WordSearchKeys* keys = current_.Get();
    if (!keys || !keys->board || keys->phase_ == WordSearch::PointerPhase::None ||
        keys->phaseFrame_ != engine::Time::FrameCount())
        return std::nullopt;
    WordSearch::Pointer p;
    p.phase = keys->phase_;
    p.position = WordSearchScreen::CellCentre(*keys->board, keys->cell.x, keys->cell.y);
    return p;
}

void WordSearchKeys::OnFrame() {
    current_ = engine::Ref<WordSearchKeys>(this);
    phase_ = WordSearch::PointerPhase::None;
    phaseFrame_ = engine::Time::FrameCount();
    if (!board || board->gridX <= 0 || board->gridY <= 0) return;
    const glm::ivec2 before = cell;
    if (Input::Pressed(Key::Left)) cell.x -= 1;
    if (Input::Pressed(Key::Right)) cell.x += 1;
    if (Input::Pressed(Key::Up)) cell.y += 1;  // rows count upwards
    if (Input::Pressed(Key::Down)) cell.y -= 1;
    cell = glm::clamp(cell, glm::ivec2(0), glm::ivec2(board->gridX - 1, board->gridY - 1));
    const bool toggle = Input::Pressed(Key::Space) || Input::Pressed(Key::Enter);
    if (toggle || cell != before) used_ = true;
    if (toggle) {
        selecting = !selecting;
        phase_ = selecting ? WordSearch::PointerPhase::Down : WordSearch::PointerPhase::Released;
    } else if (selecting) {
        phase_ = WordSearch::PointerPhase::Down;
    }
    if (used_) PlaceCursor();
}

void WordSearchKeys::PlaceCursor() {
    if (!cursor) return;
    const auto x = static_cast<size_t>(cell.x), y = static_cast<size_t>(cell.y);
    if (x >= board->spawnedTiles.size() || y >= board->spawnedTiles[x].size() || !board->spawnedTiles[x][y]) return;
    engine::Transform& tile = board->spawnedTiles[x][y]->transform();
    if (cursor->transform().Parent() != &tile) {
        cursor->transform().SetParent(&tile, false);
        // Over the tile's own picture, under its letter.
        cursor->transform().SetIndexInParent(0);
        if (auto* rect = cursor->Find<engine::ui::ScreenRect>()) rect->Fill({-4, -4}, {-4, -4});
    }
    if (!cursor->IsSwitchedOn()) cursor->Activate(true);
}
