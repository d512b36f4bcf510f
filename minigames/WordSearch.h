#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/graphics/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiEvents.h"
#include "minigames/Letters.h"
#include "minigames/WordHint.h"

// A small dictionary that keeps its keys in the order they were added, as the board walks its
// words, hidden words and hints in that order.
template <class V>
class OrderedWords {
public:
    using Entry = std::pair<std::string, V>;
    bool Contains(const std::string& key) const { return Lookup(key) != nullptr; }
    V* Lookup(const std::string& key) {
        for (auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    const V* Lookup(const std::string& key) const {
        for (const auto& e : entries_)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    // False (and nothing changes) when the key is there already.
    bool Add(const std::string& key, V value) {
        if (Contains(key)) return false;
        entries_.emplace_back(key, std::move(value));
        return true;
    }
    void Clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// The word search board: a grid of letter tiles with words hidden in it, a hint list beside
// it and a replay button shown once every hidden word is found. The player drags over tiles;
// on release the letters passed over are checked against the hidden words.
//
// Cells are (x, y): x = 0 .. gridX-1 to the right, y = 0 .. gridY-1 upwards.
class WordSearch : public engine::Component {
public:
    // The board reads the pointer before the tiles do, so that a tile joins the selection in
    // the frame the pointer reaches it.
    static constexpr int kExecutionOrder = -10;

    // ---- settings ----
    glm::vec3 wordsPositions{0.0f};
    bool useWordpool = false;
    std::string wordpool;  // entries separated by ";"
    std::vector<std::string> words;
    int32_t maxWordCount = 0;
    int32_t maxWordLetters = 0;
    bool allowWordReverse = false;
    bool allowSwipeReverse = false;
    bool uiBase = true;
    int32_t gridX = 0;
    int32_t gridY = 0;
    float sensitivity = 0.0f;
    float spacing = 0.0f;
    float tileScale = 1.0f;
    engine::Ref<engine::SceneObject> tile;
    engine::Ref<engine::SceneObject> background;
    engine::Ref<WordHint> hintPrefabs;
    engine::Ref<engine::SceneObject> hintGroup;
    engine::Ref<engine::ui::Button> replayButton;
    engine::graphics::Color textColor = engine::graphics::Color::Black();
    engine::graphics::Color defaultTint = engine::graphics::Color::White();
    engine::graphics::Color mouseoverTint = engine::graphics::Color::White();
    engine::graphics::Color identifiedTint = engine::graphics::Color::White();
    engine::Ref<engine::ui::UiEvents> eventSystem;
    std::vector<std::string> letters = DefaultLetters();

    // ---- run-time state ----
    static engine::Ref<WordSearch> instance;
    std::vector<std::vector<std::string>> matrix;                  // [gridX][gridY]
    std::vector<std::vector<engine::Ref<Letters>>> spawnedTiles;  // [gridX][gridY]
    OrderedWords<bool> word;
    OrderedWords<bool> insertedWords;
    OrderedWords<engine::Ref<WordHint>> hintsRef;
    std::vector<engine::Ref<engine::SceneObject>> selected;
    std::string selectedString;
    engine::Ref<engine::SceneObject> current;
    bool ready = false;
    bool correct = false;
    int32_t identified = 0;
    int32_t totalWords = 0;
    engine::Ref<engine::SceneObject> backgroundObject;
    engine::Ref<engine::SceneObject> temporary;

    // Where each hidden word of this puzzle lies (first cell and direction), and the words that
    // could not be placed, in the order tried.
    struct Placement {
        std::string word;
        int32_t x = 0, y = 0, dx = 0, dy = 0;
        int32_t length = 0;  // in tiles: characters, a pair of 16-bit units counting once
    };
    std::vector<Placement> placements;
    std::vector<std::string> droppedWords;

    // ---- operations ----
    void Replay();
    void PrepareWords();
    void InsertWords();
    void FillRemaining();
    void ClearGrids();
    void InstantiateBG();
    void CenterBG();
    // row is the first cell index (x), column the second (y).
    bool InsertWord(const std::string& text, int32_t row, int32_t column, int32_t directionX, int32_t directionY);
    void HintSetup(const OrderedWords<bool>& hidden);
    void Verify();
    static void Mix(std::vector<std::string>& list);
    static std::string Reverse(const std::string& text);
    void SetWordsLength(int32_t value);

    // The board and its tiles read one pointer: the first touch, else the primary mouse
    // button, else the keys (WordSearchKeys). A cancelled touch is neither down nor released.
    enum class PointerPhase { None, Down, Released };
    struct Pointer {
        PointerPhase phase = PointerPhase::None;
        glm::vec2 position{0.0f};
    };
    static Pointer ReadPointer();

    static std::vector<std::string> DefaultLetters();

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void HitTest(glm::vec2 screenPoint);
    // The tile under a screen point in the 3D presentation: a physics ray from the primary
    // camera through the point, against the tiles' hit boxes; null when it meets nothing.
    engine::SceneObject* HitTestWorld(glm::vec2 screenPoint) const;
    glm::vec2 TileSize() const;  // the tile template's rectangle (UI) or local scale (3D)
    void RefreshHintLayout();
};
