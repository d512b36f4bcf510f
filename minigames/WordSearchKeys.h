#pragma once
// Plays the word search with keys, for a child who has a keyboard and no mouse: the arrow keys
// move a cursor over the grid, Space or Enter starts a word at the cursor, the arrows then walk
// it letter by letter, and Space or Enter again ends it. The keys act as one more pointer (see
// WordSearch::ReadPointer), so the board and its tiles treat a word chosen so like a swipe.

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "minigames/WordSearch.h"

class WordSearchKeys : public engine::Component {
public:
    // Before the board (and so its tiles) read the pointer in the same frame.
    static constexpr int kExecutionOrder = WordSearch::kExecutionOrder - 10;

    engine::Ref<WordSearch> board;
    // Shown over the cell under the cursor once a key was used; goes under that cell's tile.
    engine::Ref<engine::SceneObject> cursor;
    glm::ivec2 cell{0, 0};
    bool selecting = false;

    // The pointer the keys play in this frame, if they play one: down over the cursor's cell
    // while a word is being chosen, released in the frame it ends.
    static std::optional<WordSearch::Pointer> KeyPointer();

protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    void PlaceCursor();
    static engine::Ref<WordSearchKeys> current_;
    WordSearch::PointerPhase phase_ = WordSearch::PointerPhase::None;
    int64_t phaseFrame_ = -1;
    bool used_ = false;
};
