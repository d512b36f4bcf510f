#pragma once
// Plays the word search with keys, for a child with a keyboard and no mouse: the arrow keys move
// a cursor over the grid, Space or Enter marks the first letter of a word, and Space or Enter
// on its last letter chooses the straight run of letters between them (across, down or
// diagonally, as words lie). The keys then play that run as one more pointer swiping it, a
// letter a frame (see WordSearch::ReadPointer), so the board and its tiles treat it like a swipe.

#include <cstdint>
#include <optional>
#include <vector>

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
    // Shown over the cell under the cursor once a key was used, and over the first letter
    // once it is marked; each goes under that cell's tile.
    engine::Ref<engine::SceneObject> cursor;
    engine::Ref<engine::SceneObject> mark;
    glm::ivec2 cell{0, 0};
    std::optional<glm::ivec2> first;  // the marked first letter

    // The pointer the keys play in this frame, if they play one.
    static std::optional<WordSearch::Pointer> KeyPointer();
    // The straight run of cells from `from` to `to`, both included; empty when they are not on
    // one line across, down or diagonal.
    static std::vector<glm::ivec2> Run(glm::ivec2 from, glm::ivec2 to);

protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    void Over(const engine::Ref<engine::SceneObject>& marker, glm::ivec2 at);
    static engine::Ref<WordSearchKeys> current_;
    std::vector<glm::ivec2> playing_;  // the run being swiped, one cell a frame
    size_t played_ = 0;
    WordSearch::PointerPhase phase_ = WordSearch::PointerPhase::None;
    glm::ivec2 pointerCell_{0};
    int64_t phaseFrame_ = -1;
    bool used_ = false;
};
