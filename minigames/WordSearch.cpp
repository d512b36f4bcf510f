/*
 * Builds a grid of letter tiles with words hidden in it and checks what the player drags over. The
 * first frame picks the words, copies the tiles, hides the words and only then fills the free
 * cells with random letters. matrix holds the letters as text and spawnedTiles the components that
 * show them; both are indexed [x][y] and written together. On later frames the tile under the
 * pointer becomes current, and a release compares selectedString with the words not yet found. A
 * replay runs the word steps again on the same tiles.
 */
#include "minigames/WordSearch.h"

#include <algorithm>
#include <cstdio>

#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/FrameClock.h"
#include "engine/data/Text.h"
#include "engine/input/Input.h"
#include "engine/physics/Hull.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Shapes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenRect.h"
#include "minigames/WordSearchKeys.h"

engine::Ref<WordSearch> WordSearch::instance;

namespace {

namespace text = engine::data;
using engine::Log;
using engine::Random;

// Attempts at laying one word before it is left out of the puzzle.
constexpr int kAttempts = 101;
// Draws of a direction before an attempt is given up: a random source that keeps answering
// (0, 0) must not hold the board up for ever.
constexpr int kDirectionDraws = 64;

// The form in which entries are compared and hints are looked up: " Cat" and "cat" both give
// "cat".
std::string Key(std::string_view entry) { return text::ToLower(text::Trim(entry)); }

std::string Stamp() {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(engine::FrameClock::Now()));
    return buffer;
}

// Empty pieces are kept: "cat;;dog;" gives "cat", "", "dog" and "", and an empty pool gives one
// empty entry. PrepareWords leaves them out, but only after they have counted towards
// maxWordCount.
std::vector<std::string> Split(const std::string& pool) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t at = pool.find(';', from);
        out.push_back(pool.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

// The characters of a word one by one, each as a text of its own: one tile each. A character
// outside the Basic Multilingual Plane is two 16-bit units and still one character; split, its
// halves are no text at all and the word could never be spelt by the tiles.
std::vector<std::string> Characters(const std::string& word) {
    std::vector<std::string> out;
    const std::u16string units = text::ToUtf16(word);
    for (size_t i = 0; i < units.size(); ++i) {
        // Two units are joined only when a high surrogate is followed by a low one; a lone half
        // passes as a single unit.
        const bool pair = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                          units[i + 1] <= 0xDFFF;
        out.push_back(text::ToUtf8(std::u16string_view(&units[i], pair ? 2 : 1)));
        if (pair) ++i;
    }
    return out;
}

}  // namespace

std::vector<std::string> WordSearch::DefaultLetters() {
    std::vector<std::string> out;
    for (char c = 'a'; c <= 'z'; ++c) out.emplace_back(1, c);
    return out;
}

void WordSearch::OnCreated() {
    instance = engine::Ref<WordSearch>(this);
    if (replayButton) {
        // The handler keeps a Ref and tests it at the click instead of relying on a bare pointer
        // to the board.
        replayButton->clicked.Add([self = engine::Ref<WordSearch>(this)] {
            if (self) self->Replay();
        });
        replayButton->sceneObject().Activate(false);
    }
}

void WordSearch::OnDestroyed() {
    // Reset only while it still points to this board, so that destroying one board does not clear
    // the entry of another created since.
    if (instance.Get() == this) instance.Reset();
}

// The order matters: the background must exist before the tiles, which become its children, and
// the grids must have their size before a word is written. PrepareWords can run ahead of the check
// for negative sides because it never takes a limit below 0.
void WordSearch::OnFirstFrame() {
    PrepareWords();
    sensitivity = std::clamp(sensitivity, 0.0f, 1.0f);
    if (gridX < 0 || gridY < 0) {
        Log::Warning("A grid of " + std::to_string(gridX) + " x " + std::to_string(gridY) +
                         " cells cannot be; a negative side counts as 0",
                     this);
        // The sides are cast to size_t below, where a negative one would become an enormous size.
        gridX = std::max(gridX, 0);
        gridY = std::max(gridY, 0);
    }
    // Both grids get their full size whether or not tiles can be made. A cell without a tile keeps
    // a null Ref, which the writing code tests, and still holds its letter in matrix.
    matrix.assign(static_cast<size_t>(gridX), std::vector<std::string>(static_cast<size_t>(gridY)));
    spawnedTiles.assign(static_cast<size_t>(gridX), std::vector<engine::Ref<Letters>>(static_cast<size_t>(gridY)));
    InstantiateBG();

    const glm::vec2 size = TileSize();
    if (!tile) Log::Warning("The board has no tile template; the grid stays empty", this);
    for (int32_t i = 0; tile && i < gridX; ++i) {
        for (int32_t j = 0; j < gridY; ++j) {
            glm::vec3 p{0.0f};
            if (uiBase) {
                // With tiles 100 wide, gridX 10, spacing 1 and tileScale 1, x runs from -500 for
                // the first column to 400 for the last.
                p.x = spacing * (size.x * static_cast<float>(i)) - size.x * static_cast<float>(gridX) * 0.5f;
                p.y = spacing * (size.y * static_cast<float>(j)) - size.y * static_cast<float>(gridY) * 0.5f;
            } else {
                // gridX / 2 is an integer division: five columns of size 1 with spacing 1 lie at
                // -2, -1, 0, 1 and 2.
                p.x = spacing * (size.x * static_cast<float>(i)) - static_cast<float>(gridX / 2);
                p.y = spacing * (size.y * static_cast<float>(j)) - static_cast<float>(gridY / 2);
            }
            engine::Transform* parent = backgroundObject ? &backgroundObject->transform() : &transform();
            engine::SceneObject& made = engine::Copy(*tile, parent);
            temporary = engine::Ref<engine::SceneObject>(&made);
            made.SetName("tile-" + std::to_string(i) + "-" + std::to_string(j));
            made.transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
            if (auto* rect = made.Find<engine::ui::ScreenRect>(); uiBase && rect) {
                rect->SetAnchorOffset(glm::vec2(p) * tileScale);
                rect->SetScale({tileScale, tileScale});
            } else {
                made.transform().SetLocalPosition(p * tileScale);
            }
            made.transform().SetLocalScale(glm::vec3(tileScale));
            if (!uiBase) {
                // The tile's hit box; a template without one gets one, or the tile could never be hit.
                auto* box = made.Find<engine::physics::BoxHull>();
                if (!box) box = &made.Add<engine::physics::BoxHull>();
                // Clamped to 0..1 above. A smaller box makes it less likely that a diagonal drag
                // catches a neighbouring tile.
                box->SetSize({sensitivity, sensitivity, 1});
            }
            auto* tileLetters = made.Find<Letters>();
            if (!tileLetters) {
                Log::Error("The tile template carries no Letters component", this);
                continue;
            }
            // The link goes both ways: spawnedTiles leads from a cell to its tile, and the tile's
            // gridX and gridY lead back to the cell.
            spawnedTiles[static_cast<size_t>(i)][static_cast<size_t>(j)] = engine::Ref<Letters>(tileLetters);
            tileLetters->SetText("");
            tileLetters->SetTextColor(textColor);
            tileLetters->SetTint(defaultTint);
            tileLetters->gridX = i;
            tileLetters->gridY = j;
            matrix[static_cast<size_t>(i)][static_cast<size_t>(j)] = "";
            if (uiBase) tileLetters->SetSensitivity(sensitivity);
        }
    }
    temporary.Reset();
    CenterBG();
    // Hidden words go in before the filler, since InsertWord accepts only empty cells or cells
    // with the same letter; a full board would refuse nearly every word.
    InsertWords();
    FillRemaining();
}

glm::vec2 WordSearch::TileSize() const {
    if (!tile) return {0.0f, 0.0f};
    if (uiBase) {
        auto* rect = tile->Find<engine::ui::ScreenRect>();
        if (!rect) return {0.0f, 0.0f};
        // A template is never laid out by a canvas: a tile of fixed size (its anchors
        // together) is as large as its size delta says.
        if (rect->anchorLow() == rect->anchorHigh()) return rect->extraSize();
        // With its anchors apart, a rectangle's size delta is only a difference from its parent's
        // size, so the computed size is used instead.
        return rect->size();
    }
    return glm::vec2(tile->transform().LocalScale());
}

void WordSearch::InstantiateBG() {
    if (uiBase) {
        engine::Ref<engine::SceneObject> bg = engine::SceneObject::CreateWith<engine::ui::ScreenRect>("BG", &transform());
        auto& rect = *bg->Find<engine::ui::ScreenRect>();
        const glm::vec2 size = TileSize();
        rect.SetExtraSize({tileScale * spacing * size.x * static_cast<float>(gridX),
                           tileScale * spacing * size.y * static_cast<float>(gridY)});
        // The anchored position is a screen point: measured from the board's lower-left
        // corner, in the board's own units.
        glm::vec2 screen(wordsPositions);
        // Without a primary camera, the x and y of wordsPositions are used as the screen point as
        // they stand.
        if (auto* camera = engine::camera::Camera::Primary()) screen = glm::vec2(camera->ScreenFromWorld(wordsPositions));
        glm::vec2 units = screen;
        if (auto* own = Find<engine::ui::ScreenRect>()) {
            // The layout is brought up to date first, because the scale and the screen rectangle
            // read next depend on it.
            if (auto* canvas = own->canvas()) canvas->LayoutNow();
            const glm::vec2 scale = own->pixelScale();
            // A screen x of 300 on a board starting at 100 with a scale of 2 gives (300 - 100) / 2
            // = 100 units. A scale of 0 would divide by zero, so the screen point is then kept
            // unchanged.
            if (scale.x > 0 && scale.y > 0) units = (screen - own->screenRect().min) / scale;
        }
        rect.SetAnchors({0, 0}, {0, 0});
        rect.SetAnchorOffset(units);
        rect.SetScale({1.5f, 1.5f});
        bg->transform().SetLocalScale(glm::vec3(1.5f));
        bg->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
        backgroundObject = bg;
        return;
    }
    if (!background) {
        Log::Warning("The board has no background template; the tiles go under the board", this);
        return;
    }
    engine::SceneObject& bg = engine::Copy(*background, &transform());
    bg.transform().SetRotation(glm::quat(1, 0, 0, 0));
    backgroundObject = engine::Ref<engine::SceneObject>(&bg);
}

// Moves the 3D background and, with it, the tiles parented to it. The UI background already got
// its place in InstantiateBG.
void WordSearch::CenterBG() {
    if (!uiBase && backgroundObject) backgroundObject->transform().SetPosition(wordsPositions);
}

// Picks the candidates for one puzzle and resets the counters and lists of the last one. Nothing
// is placed here: word receives the admitted entries, and InsertWords decides which of them fit.
void WordSearch::PrepareWords() {
    word.Clear();
    insertedWords.Clear();
    placements.clear();
    droppedWords.clear();
    identified = 0;
    totalWords = 0;

    // A pool replaces words on every call, so a replay draws from all of it again. Without a pool
    // the whole list is used, and maxWordCount is overwritten with its size.
    if (useWordpool) {
        words = Split(wordpool);
    } else {
        maxWordCount = static_cast<int32_t>(words.size());
    }
    // A count of 0 or less asks for one word; if the list is empty, the cut below brings it back
    // to 0 and no entry is read.
    if (maxWordCount <= 0) maxWordCount = 1;
    // Entries past the list's end do not exist: the count is cut to the list.
    if (static_cast<size_t>(maxWordCount) > words.size()) {
        if (useWordpool)
            Log::Warning("The list has " + std::to_string(words.size()) + " entries, fewer than the " +
                         std::to_string(maxWordCount) + " asked for; all of them are used",
                     this);
        maxWordCount = static_cast<int32_t>(words.size());
    }
    // Shuffled before the first maxWordCount entries are taken, which makes them a random draw.
    Mix(words);

    // On a 10 x 8 grid a setting of 15 becomes 10. A word of exactly that length passes here but
    // still finds no place, as InsertWord's strict bounds allow at most 9 letters on a side of 10.
    maxWordLetters = std::clamp(maxWordLetters, 0, std::max({gridX, gridY, 0}));
    Log::Info("max words " + std::to_string(maxWordCount), this);

    std::vector<std::string> admitted;
    for (int32_t i = 0; i < maxWordCount; ++i) {
        const std::string& entry = words[static_cast<size_t>(i)];
        Log::Info(std::to_string(i) + " " + entry, this);
        // The length as stored, blanks and line breaks included. A word that cannot fit is left
        // out, and said so, like a word that finds no place.
        if (text::Utf16Length(entry) > maxWordLetters) {
            Log::Info("Too long for the grid, left out: " + entry, this);
            droppedWords.push_back(std::string(text::Trim(entry)));
            continue;
        }
        if (text::Trim(entry).empty()) {
            // An empty word would be found by a tap on no tile at all.
            Log::Info("Empty entry left out", this);
            continue;
        }
        admitted.push_back(entry);
    }
    for (const std::string& entry : admitted) {
        // Entries that differ only in case or surrounding blanks are one hidden word; the
        // first one stays.
        bool duplicate = false;
        for (const auto& [candidate, unused] : word)
            if (Key(candidate) == Key(entry)) duplicate = true;
        if (duplicate) {
            Log::Info("Duplicate word left out: " + entry, this);
            continue;
        }
        // The entry is stored with its own case and blanks; InsertWords trims and lower-cases it.
        word.Add(entry, false);
    }
}

// Tries each admitted word at random cells and directions until InsertWord accepts one or the
// attempts run out. Earlier words are not moved to make room for later ones, so the result depends
// on the order in word.
void WordSearch::InsertWords() {
    Log::Info(Stamp() + " Insert Words", this);
    for (const auto& [key, unused] : word) {
        const std::string s(text::Trim(key));
        const std::string lower = text::ToLower(s);
        bool placed = false;
        for (int attempt = 0; attempt < kAttempts && !placed; ++attempt) {
            // The upper bound is excluded, so the cell lies in the grid; when a side is 0,
            // InsertWord refuses whatever is drawn.
            const int32_t row = Random::Range(0, gridX);
            const int32_t column = Random::Range(0, gridY);
            int32_t dx = 0, dy = 0;
            for (int draw = 0; draw < kDirectionDraws && dx == 0 && dy == 0; ++draw) {
                if (allowWordReverse) {
                    // Each step is -1, 0 or 1, which gives eight directions once (0, 0) is drawn
                    // again.
                    dx = Random::Range(-1, 2);
                    dy = Random::Range(-1, 2);
                } else {
                    // dx is 0 or 1 and dy is -1 or 0, so words run right, down or diagonally down
                    // to the right, y counting upwards.
                    dx = Random::Range(0, 2);
                    dy = Random::Range(-1, 1);
                }
            }
            // Only reached when every draw gave (0, 0); the attempt is used up.
            if (dx == 0 && dy == 0) continue;
            if (InsertWord(lower, row, column, dx, dy)) {
                placed = true;
                ++totalWords;
                placements.push_back({lower, row, column, dx, dy, static_cast<int32_t>(Characters(lower).size())});
                Log::Info("Inserted: " + s, this);
            }
        }
        if (!placed) {
            droppedWords.push_back(s);
            Log::Info("Failed to insert: " + s, this);
        }
    }
    Log::Info("Inserted words " + std::to_string(totalWords), this);
    // Built from the words actually hidden, so a dropped word gets no hint that could never be
    // struck out.
    HintSetup(insertedWords);
}

// Makes every check before it writes anything, so a refused word leaves the grid, the tiles and
// insertedWords unchanged.
bool WordSearch::InsertWord(const std::string& text, int32_t row, int32_t column, int32_t directionX,
                            int32_t directionY) {
    const std::vector<std::string> chars = Characters(text);
    const auto length = static_cast<int32_t>(chars.size());
    if (row < 0 || column < 0 || row >= gridX || column >= gridY) return false;
    // Strict bounds: a word never reaches the last column going right, column 0 going left,
    // the bottom row going down, and never starts in the top row.
    if (directionX == 1 && !(row + length < gridX)) return false;
    // For a word of 3 with gridX 10, going left needs a start at x 3 or more and ends at x 1 or
    // more; going right, the last start is 6 and the last cell 8.
    if (directionX == -1 && !(row >= length)) return false;
    if (directionY == 1 && !(column + length < gridY)) return false;
    if (directionY == -1 && !(column >= length)) return false;
    if (column == gridY - 1) return false;
    // An already hidden word (entries that lower-case alike) is not hidden twice.
    if (insertedWords.Contains(text)) return false;

    for (int32_t k = 0; k < length; ++k) {
        const auto& cell = matrix[static_cast<size_t>(row + k * directionX)][static_cast<size_t>(column + k * directionY)];
        // Words may cross where their letters agree, as "cat" and "tea" can share the "t".
        if (!cell.empty() && cell != chars[static_cast<size_t>(k)]) return false;
    }
    // false means not yet found; Verify sets it to true.
    insertedWords.Add(text, false);
    for (int32_t k = 0; k < length; ++k) {
        const auto x = static_cast<size_t>(row + k * directionX), y = static_cast<size_t>(column + k * directionY);
        matrix[x][y] = chars[static_cast<size_t>(k)];
        if (Letters* t = spawnedTiles[x][y].Get()) t->SetText(chars[static_cast<size_t>(k)]);
    }
    return true;
}

// Gives every cell still empty a random entry of letters. An entry listed twice is drawn about
// twice as often.
void WordSearch::FillRemaining() {
    Log::Info(Stamp() + " Fill Remaining", this);
    if (letters.empty()) {
        Log::Warning("The board has no letters to fill the free cells with", this);
        return;
    }
    for (size_t i = 0; i < matrix.size(); ++i) {
        for (size_t j = 0; j < matrix[i].size(); ++j) {
            if (!matrix[i][j].empty()) continue;
            const std::string& pick = letters[static_cast<size_t>(Random::Range(0, static_cast<int>(letters.size())))];
            matrix[i][j] = pick;
            if (Letters* t = spawnedTiles[i][j].Get()) t->SetText(pick);
        }
    }
}

void WordSearch::ClearGrids() {
    for (size_t i = 0; i < matrix.size(); ++i) {
        for (size_t j = 0; j < matrix[i].size(); ++j) {
            matrix[i][j].clear();
            if (Letters* t = spawnedTiles[i][j].Get()) {
                t->utilized = false;
                t->identified = false;
                // The tile is the new puzzle's at once, not only after the next release.
                t->SetTint(defaultTint);
            }
        }
    }
}

void WordSearch::HintSetup(const OrderedWords<bool>& hidden) {
    // The old hints are destroyed at once, not later in the frame, so the layout at the end deals
    // only with the new ones.
    for (auto& [key, hint] : hintsRef)
        if (hint) engine::DestroyNow(hint->sceneObject());
    hintsRef.Clear();
    if (!hintPrefabs || !hintGroup) {
        if (!hidden.empty()) Log::Warning("The board has no hint template or hint group; no hints are shown", this);
        return;
    }
    for (const auto& [key, unused] : hidden) {
        // Stored under the same form that Verify uses to look the hint up.
        const std::string t = Key(key);
        WordHint* hint = engine::Copy(*hintPrefabs, &hintGroup->transform());
        if (!hint) continue;
        hint->SetWord(t);
        hintsRef.Add(t, engine::Ref<WordHint>(hint));
    }
    RefreshHintLayout();
}

// Marks the group as changed and lays out its canvas now, so the new hints take their places
// without waiting for a later layout.
void WordSearch::RefreshHintLayout() {
    if (!hintGroup) return;
    if (auto* rect = hintGroup->Find<engine::ui::ScreenRect>()) {
        rect->MarkChanged();
        if (auto* canvas = rect->canvas()) canvas->LayoutNow();
    }
}

// Checks the finished drag against the hidden words, marks at most one as found, and clears the
// selection whatever the result. An empty selection matches nothing, because blank entries never
// become hidden words.
void WordSearch::Verify() {
    std::string matched;
    const std::string chosen = text::ToLower(selectedString);
    const std::string backwards = Reverse(chosen);
    for (const auto& [key, found] : insertedWords) {
        // Skipping found words keeps a repeated drag from raising identified twice for the same
        // word.
        if (found) continue;
        const std::string k = Key(key);
        if (chosen == k || (allowSwipeReverse && backwards == k)) {
            for (auto& o : selected)
                if (o)
                    if (auto* t = o->Find<Letters>()) t->identified = true;
            correct = true;
            // One drag can match two words: with "star" and "rats" both hidden and reverse swipes
            // allowed, either spelling matches both. Only the first in insertion order is marked;
            // the other waits for another drag.
            if (matched.empty()) matched = key;
        }
    }
    if (correct) {
        *insertedWords.Lookup(matched) = true;
        // The hint may be missing when there was no template or group; the word still counts as
        // found.
        if (auto* hint = hintsRef.Lookup(Key(matched)); hint && *hint) (*hint)->SetStrike();
        ++identified;
    }
    // If no word could be placed, 0 equals 0 and the first release already offers a replay.
    if (identified == totalWords && replayButton) {
        // Last among its siblings, so that it is drawn over the board.
        if (auto* rect = replayButton->Find<engine::ui::ScreenRect>())
            rect->MoveToLast();
        else if (engine::Transform* parent = replayButton->transform().Parent())
            replayButton->transform().SetIndexInParent(parent->ChildCount() - 1);
        replayButton->sceneObject().Activate(true);
    }
    ready = false;
    selected.clear();
    correct = false;
    selectedString.clear();
}

// The order is fixed: PrepareWords chooses the new words, ClearGrids empties the cells so that old
// letters do not block them, and the filler comes last. The tiles are reused, and InsertWords
// rebuilds the hints.
void WordSearch::Replay() {
    PrepareWords();
    ClearGrids();
    InsertWords();
    FillRemaining();
    if (replayButton) replayButton->sceneObject().Activate(false);
}

// A Fisher-Yates shuffle: each position swaps with itself or a later one. Drawing from the whole
// list at every step would favour some orders over others.
void WordSearch::Mix(std::vector<std::string>& list) {
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i) {
        const int k = Random::Range(i, n);
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(k)]);
    }
}

std::string WordSearch::Reverse(const std::string& word) { return text::Reverse(word); }

// Replaces the list with that many empty entries, discarding the old ones; a negative value counts
// as 0.
void WordSearch::SetWordsLength(int32_t value) { words.assign(static_cast<size_t>(std::max(value, 0)), std::string()); }

WordSearch::Pointer WordSearch::ReadPointer() {
    using engine::input::Input;
    using Phase = engine::input::TouchPoint::Phase;
    Pointer p;
    const auto touches = Input::Touches();
    if (!touches.empty()) {
        const auto& first = touches.front();
        p.position = first.position;
        if (first.phase == Phase::Began || first.phase == Phase::Moved || first.phase == Phase::Stationary)
            p.phase = PointerPhase::Down;
        else if (first.phase == Phase::Ended)
            p.phase = PointerPhase::Released;
        // Returns even for a cancelled touch, so the mouse and the keys are not asked while a
        // touch is listed.
        return p;
    }
    p.position = Input::MousePosition();
    // Release is tested before hold, so a frame reporting both ends the drag.
    if (Input::MouseReleased(0))
        p.phase = PointerPhase::Released;
    else if (Input::MouseHeld(0))
        p.phase = PointerPhase::Down;
    else if (auto keys = WordSearchKeys::KeyPointer())
        p = *keys;
    return p;
}

// Runs before the tiles' own turn, so they find current and ready already set for this frame.
// ready stays true from the first frame the pointer is down until Verify clears it.
void WordSearch::OnFrame() {
    const Pointer pointer = ReadPointer();
    if (pointer.phase == PointerPhase::Down) {
        HitTest(pointer.position);
        ready = true;
    } else if (pointer.phase == PointerPhase::Released) {
        HitTest(pointer.position);
        Verify();
    }
}

void WordSearch::HitTest(glm::vec2 screenPoint) {
    if (uiBase) {
        // Takes the parent of the frontmost hit, so the part of a tile that receives the ray must
        // be its direct child.
        const auto hits = engine::ui::UiEvents::RayCastAll(screenPoint);
        if (!hits.empty() && hits.front().object)
            current = engine::Ref<engine::SceneObject>(hits.front().object->Parent());
        return;
    }
    // A miss leaves current unchanged, so crossing a gap between boxes keeps the last tile.
    if (engine::SceneObject* hit = HitTestWorld(screenPoint)) current = engine::Ref<engine::SceneObject>(hit);
}

engine::SceneObject* WordSearch::HitTestWorld(glm::vec2 screenPoint) const {
    const engine::camera::Camera* camera = engine::camera::Camera::Primary();
    if (!camera) return nullptr;
    const engine::camera::Ray ray = camera->RayFromScreen(screenPoint);
    // The ray stops at the first hull within the camera's far distance, whatever it belongs to; an
    // object in front of the board hides the tiles behind it.
    const auto hit = engine::physics::PhysicsWorld::Of(sceneObject()).CastRayFirst(ray.origin, ray.direction, camera->farDistance);
    return hit && hit->hull ? &hit->hull->sceneObject() : nullptr;
}
