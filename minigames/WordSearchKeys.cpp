#include "minigames/WordSearchKeys.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/FrameClock.h"
#include "engine/input/Input.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/UiEvents.h"
#include "minigames/WordSearchScreen.h"

using engine::input::Input;
using engine::input::Key;
using Phase = WordSearch::PointerPhase;

engine::Ref<WordSearchKeys> WordSearchKeys::current_;

void WordSearchKeys::OnCreated() { current_ = engine::Ref<WordSearchKeys>(this); }

void WordSearchKeys::OnDisabled() {
    // A word half chosen when the board goes away is dropped, not ended later.
    first.reset();
    playing_.clear();
    phase_ = Phase::None;
    if (mark) mark->Activate(false);
}

void WordSearchKeys::OnDestroyed() {
    if (current_.Get() == this) current_.Reset();
}

std::optional<WordSearch::Pointer> WordSearchKeys::KeyPointer() {
    WordSearchKeys* keys = current_.Get();
    if (!keys || !keys->board || keys->phase_ == Phase::None || keys->phaseFrame_ != engine::FrameClock::FrameNumber())
        return std::nullopt;
    WordSearch::Pointer p;
    p.phase = keys->phase_;
    p.position = WordSearchScreen::CellCentre(*keys->board, keys->pointerCell_.x, keys->pointerCell_.y);
    return p;
}

std::vector<glm::ivec2> WordSearchKeys::Run(glm::ivec2 from, glm::ivec2 to) {
    const glm::ivec2 d = to - from;
    if (d.x != 0 && d.y != 0 && std::abs(d.x) != std::abs(d.y)) return {};
    const int steps = std::max(std::abs(d.x), std::abs(d.y));
    const glm::ivec2 step{(d.x > 0) - (d.x < 0), (d.y > 0) - (d.y < 0)};
    std::vector<glm::ivec2> out;
    for (int k = 0; k <= steps; ++k) out.push_back(from + step * k);
    return out;
}

void WordSearchKeys::OnFrame() {
    current_ = engine::Ref<WordSearchKeys>(this);
    phase_ = Phase::None;
    phaseFrame_ = engine::FrameClock::FrameNumber();
    if (!board || board->gridX <= 0 || board->gridY <= 0) return;

    // A chosen run is swiped a letter a frame, then let go over its last letter.
    if (!playing_.empty()) {
        if (played_ < playing_.size()) {
            phase_ = Phase::Down;
            pointerCell_ = playing_[played_++];
        } else {
            phase_ = Phase::Released;
            pointerCell_ = playing_.back();
            playing_.clear();
        }
        return;
    }

    const glm::ivec2 before = cell;
    if (Input::Pressed(Key::Left)) cell.x -= 1;
    if (Input::Pressed(Key::Right)) cell.x += 1;
    if (Input::Pressed(Key::Up)) cell.y += 1;  // rows count upwards
    if (Input::Pressed(Key::Down)) cell.y -= 1;
    cell = glm::clamp(cell, glm::ivec2(0), glm::ivec2(board->gridX - 1, board->gridY - 1));
    const bool choose = Input::Pressed(Key::Space) || Input::Pressed(Key::Enter);
    if (choose || cell != before) {
        used_ = true;
        // The keys are the grid's now: a button clicked before (the replay button, hidden
        // since) must not take them as its own and be pressed by Space.
        if (auto* events = engine::ui::UiEvents::Current(); events && events->selected()) events->SetSelected(nullptr);
    }
    if (choose) {
        if (!first) {
            first = cell;
            Over(mark, cell);
        } else {
            // Not on one line: the mark goes, and the child starts again.
            playing_ = Run(*first, cell);
            played_ = 0;
            first.reset();
            if (mark) mark->Activate(false);
        }
    }
    if (used_) Over(cursor, cell);
}

void WordSearchKeys::Over(const engine::Ref<engine::SceneObject>& marker, glm::ivec2 at) {
    if (!marker) return;
    const auto x = static_cast<size_t>(at.x), y = static_cast<size_t>(at.y);
    if (x >= board->spawnedTiles.size() || y >= board->spawnedTiles[x].size() || !board->spawnedTiles[x][y]) return;
    engine::Transform& tile = board->spawnedTiles[x][y]->transform();
    if (marker->transform().Parent() != &tile) {
        marker->transform().SetParent(&tile, false);
        // Over the tile's own picture, under its letter.
        marker->transform().SetIndexInParent(0);
        if (auto* rect = marker->Find<engine::ui::ScreenRect>()) rect->Fill({-4, -4}, {-4, -4});
    }
    if (!marker->IsSwitchedOn()) marker->Activate(true);
}
