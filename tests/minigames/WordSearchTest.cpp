#include "minigames/WordSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Scenes.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/physics/Shapes.h"
#include "engine/render/MeshDrawing.h"
#include "minigames/WordSearchScreen.h"
#include "tests/support/Harness.h"

namespace {

using engine::graphics::Color;
using Cell = glm::ivec2;

bool Same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The word search screen on an 800 x 600 scripted screen, driven by scripted touches.
class Board : public engine::test::EngineTest {
protected:
    Board() : device(std::make_shared<engine::input::ScriptedDevice>()) {
        engine::input::Input::UseDevice(device);
        device->SetScreen({800, 600});
        Step();
    }

    WordSearch& Make(WordSearchScreen::Settings s) {
        WordSearch& b = WordSearchScreen::Build(s);
        StepFrames(2);
        return b;
    }
    static WordSearchScreen::Settings With(int cols, int rows, std::vector<std::string> words) {
        WordSearchScreen::Settings s;
        s.cols = cols;
        s.rows = rows;
        s.words = std::move(words);
        s.maxLetters = std::max(cols, rows);
        return s;
    }

    // One finger over the centres of these cells, one cell a frame, then lifted.
    void Swipe(const WordSearch& b, const std::vector<Cell>& cells) {
        std::vector<glm::vec2> path;
        for (Cell c : cells) path.push_back(WordSearchScreen::CellCentre(b, c.x, c.y));
        device->Now().TouchPath(1, path);
        StepFrames(static_cast<int>(path.size()) + 2);
    }
    static std::vector<Cell> CellsOf(const WordSearch::Placement& p) {
        std::vector<Cell> cells;
        for (int k = 0; k < p.length; ++k) cells.push_back({p.x + k * p.dx, p.y + k * p.dy});
        return cells;
    }
    static bool ReplayShown(const WordSearch& b) { return b.replayButton->sceneObject().IsActive(); }
    static bool Struck(WordSearch& b, const std::string& w) {
        auto* hint = b.hintsRef.Lookup(w);
        return hint && *hint && (*hint)->strikeThrough->IsSwitchedOn();
    }

    std::shared_ptr<engine::input::ScriptedDevice> device;
};

// Words lie where their letters say, inside the strict bounds, never in the top row, and only
// in the three forward directions unless reversed words are allowed.
TEST_F(Board, HiddenWordsKeepTheirDirectionsAndTheStrictBounds) {
    for (bool reverse : {false, true}) {
        std::set<std::pair<int, int>> directions;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message() << "reverse " << reverse << ", seed " << seed);
            engine::Random::Seed(seed);
            auto s = With(8, 7, {"cat", "frog", "bird", "mouse", "owl", "deer"});
            s.reverse = reverse;
            WordSearch& b = Make(s);
            EXPECT_EQ(b.totalWords, static_cast<int>(b.placements.size()));
            for (const auto& p : b.placements) {
                const int end = static_cast<int>(p.word.size()) - 1;
                directions.insert({p.dx, p.dy});
                if (!reverse) {
                    EXPECT_TRUE((p.dx == 1 && p.dy == 0) || (p.dx == 0 && p.dy == -1) || (p.dx == 1 && p.dy == -1));
                }
                EXPECT_NE(p.y, b.gridY - 1) << p.word;
                const int lastX = p.x + end * p.dx, lastY = p.y + end * p.dy;
                EXPECT_GE(lastX, p.dx == -1 ? 1 : 0) << p.word;
                EXPECT_LE(lastX, p.dx == 1 ? b.gridX - 2 : b.gridX - 1) << p.word;
                EXPECT_GE(lastY, p.dy == -1 ? 1 : 0) << p.word;
                EXPECT_LE(lastY, b.gridY - 2) << p.word;
                for (int k = 0; k <= end; ++k)
                    EXPECT_EQ(b.matrix[p.x + k * p.dx][p.y + k * p.dy], std::string(1, p.word[k])) << p.word;
            }
            // Every cell is filled, and the tiles show the matrix.
            for (int x = 0; x < b.gridX; ++x)
                for (int y = 0; y < b.gridY; ++y) {
                    ASSERT_EQ(b.matrix[x][y].size(), 1u);
                    EXPECT_EQ(b.spawnedTiles[x][y]->thisLetter, b.matrix[x][y]);
                }
            engine::DestroyNow(*b.sceneObject().Parent());
            Step();
        }
        EXPECT_EQ(directions.size(), reverse ? 8u : 3u);
    }
}

// InsertWord's bounds are strict, a start in the top row is refused, and words cross only
// where they share the letter; a refused word changes no cell.
TEST_F(Board, InsertWordBoundsAndCrossings) {
    WordSearch& b = Make(With(6, 6, {}));
    b.ClearGrids();
    struct Case { const char* word; int row, column, dx, dy; bool placed; };
    const Case cases[] = {
        {"abc", 2, 0, 1, 0, true},   {"abd", 3, 1, 1, 0, false},  // rightward: row + 3 < 6
        {"abe", 3, 1, -1, 0, true},  {"abf", 2, 2, -1, 0, false}, // leftward: row >= 3
        {"abg", 5, 3, 0, -1, true},  {"abh", 4, 2, 0, -1, false}, // downward: column >= 3
        {"abi", 0, 2, 0, 1, true},   {"abj", 1, 3, 0, 1, false},  // upward: column + 3 < 6
        {"abk", 0, 5, 1, 0, false},  {"abl", 5, 5, 0, -1, false}, // never from the top row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(b.InsertWord(c.word, c.row, c.column, c.dx, c.dy), c.placed);
    }
    b.ClearGrids();
    b.insertedWords.Clear();
    ASSERT_TRUE(b.InsertWord("cat", 0, 2, 1, 0));
    const auto before = b.matrix;
    EXPECT_FALSE(b.InsertWord("tea", 2, 4, 0, -1));  // would put 'a' over the 't'
    EXPECT_EQ(b.matrix, before);
    EXPECT_FALSE(b.insertedWords.Contains("tea"));
    EXPECT_TRUE(b.InsertWord("pot", 2, 4, 0, -1));  // shares the 't'
    EXPECT_EQ(b.matrix[2][2], "t");
    EXPECT_EQ(b.spawnedTiles[2][4]->thisLetter, "p");
}

// A word as long as the longer side can never be laid and is left out after its attempts; one
// as long as the shorter side runs along the longer one.
TEST_F(Board, WordsThatCannotFitAreLeftOutAndCountNowhere) {
    engine::Random::Seed(3);
    WordSearch& b = Make(With(6, 4, {"turtle", "fish"}));
    EXPECT_TRUE(Logged(engine::LogLevel::Info, "Failed to insert: turtle"));
    EXPECT_EQ(b.droppedWords, std::vector<std::string>{"turtle"});
    EXPECT_EQ(b.totalWords, 1);
    EXPECT_EQ(b.hintsRef.size(), 1u);
    EXPECT_FALSE(b.hintsRef.Contains("turtle"));
    ASSERT_EQ(b.placements.size(), 1u);
    EXPECT_EQ(b.placements[0].dx, 1);
    EXPECT_EQ(b.placements[0].dy, 0);
}

// A straight swipe over a hidden word finds it: the hint is struck, the tiles take the found
// tint, and with every word found the replay button shows; clicking it starts a new puzzle.
TEST_F(Board, SwipingAWordFindsItAndTheReplayButtonStartsANewPuzzle) {
    engine::Random::Seed(7);
    WordSearch& b = Make(With(8, 8, {"cat", "owl"}));
    ASSERT_EQ(b.totalWords, 2);
    Swipe(b, CellsOf(b.placements[0]));
    EXPECT_EQ(b.identified, 1);
    EXPECT_TRUE(Struck(b, b.placements[0].word));
    EXPECT_FALSE(Struck(b, b.placements[1].word));
    for (Cell c : CellsOf(b.placements[0])) EXPECT_TRUE(Same(b.spawnedTiles[c.x][c.y]->Tint(), b.identifiedTint));
    EXPECT_FALSE(ReplayShown(b));
    EXPECT_TRUE(b.selected.empty());
    EXPECT_TRUE(b.selectedString.empty());

    Swipe(b, CellsOf(b.placements[1]));
    EXPECT_EQ(b.identified, 2);
    ASSERT_TRUE(ReplayShown(b));

    auto* rect = b.replayButton->Find<engine::ui::ScreenRect>();
    rect->canvas()->LayoutNow();  // it was hidden when the canvas last settled
    // The button shows its colour (the state tints used to paint the picture white).
    EXPECT_TRUE(Same(b.replayButton->tinted->color(), WordSearchScreen::Settings{}.buttonColour));
    device->Now().TouchPath(2, {rect->screenRect().centre()});
    StepFrames(3);
    EXPECT_FALSE(ReplayShown(b));
    EXPECT_EQ(b.identified, 0);
    EXPECT_EQ(b.totalWords, 2);
    EXPECT_FALSE(Struck(b, b.placements[0].word));
    // The new puzzle's tiles are untinted at once, before any other release.
    for (const auto& column : b.spawnedTiles)
        for (const auto& tile : column)
            if (tile) {
                EXPECT_TRUE(Same(tile->Tint(), b.defaultTint));
            }
}

// A character outside the Basic Multilingual Plane is one tile, and a word holding one is found
// like any other.
TEST_F(Board, AWordWithACharacterBeyondTheBasicPlaneCanBeFound) {
    engine::Random::Seed(3);
    WordSearch& b = Make(With(8, 8, {"cat\xF0\x9F\x90\xB1"}));  // cat and a cat's face
    ASSERT_EQ(b.totalWords, 1);
    ASSERT_EQ(b.placements[0].length, 4);
    const auto cells = CellsOf(b.placements[0]);
    EXPECT_EQ(b.matrix[static_cast<size_t>(cells[3].x)][static_cast<size_t>(cells[3].y)], "\xF0\x9F\x90\xB1");
    Swipe(b, cells);
    EXPECT_EQ(b.identified, 1);
    EXPECT_TRUE(ReplayShown(b));
}

// The selection is the tiles entered in order, along any path: a bent swipe spelling a hidden
// word finds it.
TEST_F(Board, ABentSwipeOverTheRightLettersCounts) {
    engine::Random::Seed(11);
    WordSearch& b = Make(With(6, 6, {"cat"}));
    ASSERT_EQ(b.totalWords, 1);
    const std::vector<Cell> bent = {{1, 1}, {1, 2}, {2, 2}};
    for (size_t k = 0; k < bent.size(); ++k) b.spawnedTiles[bent[k].x][bent[k].y]->SetText(std::string(1, "cat"[k]));
    Swipe(b, bent);
    EXPECT_EQ(b.identified, 1);
    EXPECT_TRUE(ReplayShown(b));
}

// A swipe from the last letter to the first finds the word only when swipes may run reversed.
// A word found already does not count again.
TEST_F(Board, ReverseSwipesAndRepeatedSwipes) {
    for (bool swipeReverse : {false, true}) {
        SCOPED_TRACE(swipeReverse);
        engine::Random::Seed(5);
        auto s = With(8, 8, {"duck", "bee"});
        s.swipeReverse = swipeReverse;
        WordSearch& b = Make(s);
        ASSERT_EQ(b.totalWords, 2);
        auto cells = CellsOf(b.placements[0]);
        std::reverse(cells.begin(), cells.end());
        Swipe(b, cells);
        EXPECT_EQ(b.identified, swipeReverse ? 1 : 0);
        EXPECT_EQ(Struck(b, b.placements[0].word), swipeReverse);
        for (Cell c : cells)
            EXPECT_TRUE(Same(b.spawnedTiles[c.x][c.y]->Tint(), swipeReverse ? b.identifiedTint : b.defaultTint));
        Swipe(b, CellsOf(b.placements[0]));
        EXPECT_EQ(b.identified, 1);
        Swipe(b, CellsOf(b.placements[0]));
        EXPECT_EQ(b.identified, 1);
        EXPECT_FALSE(ReplayShown(b));
        engine::DestroyNow(*b.sceneObject().Parent());
        Step();
    }
}

// Boards where nothing can be hidden: the first release shows the replay button, nothing breaks.
TEST_F(Board, WithNoWordPlacedTheFirstReleaseShowsTheReplayButton) {
    struct Case { int cols, rows; std::vector<std::string> words; };
    const Case cases[] = {{3, 3, {"elephant"}}, {1, 1, {"a"}}, {0, 0, {"cat"}}, {-2, 5, {"cat"}}, {5, 5, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
        WordSearch& b = Make(With(c.cols, c.rows, c.words));
        EXPECT_EQ(b.totalWords, 0);
        EXPECT_FALSE(ReplayShown(b));
        device->Now().TouchPath(1, {{5, 5}});
        StepFrames(3);
        EXPECT_TRUE(ReplayShown(b));
        EXPECT_EQ(b.identified, 0);
        engine::DestroyNow(*b.sceneObject().Parent());
        Step();
    }
}

// With the keys: the arrows walk the cursor, Space marks a word's first letter and Enter its
// last; the straight run between them counts as a swipe, diagonal words too. A pick that is
// not on one line chooses nothing.
TEST_F(Board, WordsChosenWithTheKeysCountLikeSwipes) {
    using engine::input::Key;
    engine::Random::Seed(1);
    WordSearchScreen::Settings s = With(8, 8, {"cat", "owl", "bee"});
    WordSearch& b = Make(s);
    ASSERT_EQ(b.totalWords, 3);
    glm::ivec2 at{s.cols / 2, s.rows / 2};
    auto press = [&](Key k) {
        device->Now().Tap(k);
        StepFrames(2);
    };
    auto walkTo = [&](glm::ivec2 to) {
        for (; at.x < to.x; ++at.x) press(Key::Right);
        for (; at.x > to.x; --at.x) press(Key::Left);
        for (; at.y < to.y; ++at.y) press(Key::Up);
        for (; at.y > to.y; --at.y) press(Key::Down);
    };
    auto* cursor = engine::SceneObject::FindNamed("WordSearchScreen/WordSearch/Cursor");
    EXPECT_EQ(cursor, nullptr) << "the cursor shows only once the keys are used";

    // Off a line: (0, 0) to (1, 2) chooses nothing.
    walkTo({0, 0});
    press(Key::Space);
    walkTo({1, 2});
    press(Key::Enter);
    StepFrames(3);
    EXPECT_EQ(b.identified, 0);
    EXPECT_TRUE(b.selected.empty());

    bool diagonal = false;
    for (size_t n = 0; n < b.placements.size(); ++n) {
        const auto& p = b.placements[n];
        diagonal = diagonal || (p.dx != 0 && p.dy != 0);
        const auto cells = CellsOf(p);
        walkTo(cells.front());
        press(Key::Space);
        walkTo(cells.back());
        press(Key::Enter);
        StepFrames(static_cast<int>(cells.size()) + 2);
        EXPECT_EQ(b.identified, static_cast<int32_t>(n + 1)) << p.word;
        EXPECT_TRUE(Struck(b, p.word)) << p.word;
    }
    EXPECT_TRUE(diagonal) << "the seed laid no word diagonally; pick another";
    EXPECT_TRUE(ReplayShown(b));
    EXPECT_TRUE(b.selected.empty());

    // The replay button, clicked, is selected; the keys stay the grid's and do not press it.
    auto* rect = b.replayButton->Find<engine::ui::ScreenRect>();
    rect->canvas()->LayoutNow();
    device->Now().Click(rect->screenRect().centre());
    StepFrames(3);
    ASSERT_FALSE(ReplayShown(b));
    const auto placed = b.placements;
    press(Key::Space);
    press(Key::Space);
    StepFrames(2);
    ASSERT_EQ(b.placements.size(), placed.size());
    for (size_t n = 0; n < placed.size(); ++n) {
        EXPECT_EQ(b.placements[n].x, placed[n].x);
        EXPECT_EQ(b.placements[n].y, placed[n].y);
        EXPECT_EQ(b.placements[n].word, placed[n].word);
    }
}

// Pool entries are hidden trimmed and lower-cased but measured as stored; empty entries and
// entries that differ only in case are left out; a count beyond the pool uses the whole pool.
TEST_F(Board, PoolEntriesAreTrimmedMeasuredAsStoredAndDeduplicated) {
    WordSearchScreen::Settings s = With(8, 8, {});
    s.usePool = true;
    s.pool = "cat ;Dog;dog;\nowl;;horse;  ;DOG";
    s.maxWords = 40;
    s.maxLetters = 4;
    WordSearch& b = Make(s);
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "fewer than the 40 asked for"));
    std::set<std::string> keys;
    for (const auto& [k, found] : b.insertedWords) keys.insert(k);
    EXPECT_EQ(keys, (std::set<std::string>{"cat", "dog", "owl"}));
    EXPECT_EQ(b.totalWords, 3);
    EXPECT_EQ(b.word.size(), 3u);
    EXPECT_FALSE(b.insertedWords.Contains("horse"));  // five letters
}

TEST_F(Board, MixShufflesWithTheEngineSourceAndReverseReverses) {
    std::vector<std::string> list = {"a", "b", "c"};
    random().PushInt(2).PushInt(2).PushInt(2);
    WordSearch::Mix(list);
    EXPECT_EQ(list, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(WordSearch::Reverse("stressed"), "desserts");
    EXPECT_EQ(WordSearch::Reverse(""), "");
}

}  // namespace

namespace {

// The app opens the screen by its scene name; its words come from the pool under content/.
TEST_F(Board, TheScreenOpensAsTheSceneWordSearch) {
    engine::Resources::Mount(std::string(SCHOOL_SOURCE_DIR) + "/content");
    const std::string pool = *engine::Resources::LoadText(WordSearchScreen::kDefaultPool);
    WordSearchScreen::Register();
    ASSERT_NE(engine::Scenes::Load("WordSearch"), nullptr);
    StepFrames(2);
    WordSearch* b = WordSearch::instance.Get();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->gridX, 10);
    EXPECT_EQ(b->spawnedTiles[9][9]->sceneObject().name(), "tile-9-9");
    EXPECT_GE(b->totalWords, 1);
    EXPECT_EQ(b->hintsRef.size(), static_cast<size_t>(b->totalWords));
    for (const auto& p : b->placements) EXPECT_NE(pool.find(p.word), std::string::npos) << p.word;
}

// A tile is hit only inside its touch area, which the sensitivity scales.
TEST_F(Board, ATileIsHitOnlyInsideItsTouchArea) {
    engine::Random::Seed(2);
    WordSearchScreen::Settings s = With(6, 6, {"cat"});
    WordSearch& b = WordSearchScreen::Build(s);
    b.sensitivity = 0.5f;
    StepFrames(2);
    auto* tileRect = b.spawnedTiles[2][2]->Find<engine::ui::ScreenRect>();
    const engine::ui::PixelRect r = tileRect->screenRect();
    const glm::vec2 nearCorner = r.min + r.size * 0.1f;
    device->Now().TouchPath(1, {nearCorner});
    StepFrames(2);
    EXPECT_FALSE(b.current);
    device->Now().TouchPath(1, {r.centre()});
    StepFrames(1);
    EXPECT_EQ(b.selectedString, b.matrix[2][2]);
}

// The 3D presentation lays its tiles under a copy of the background at the board's position,
// each with a material of its own and a hit box of the touch size.
TEST_F(Board, TheThreeDimensionalPresentationBuildsItsGrid) {
    engine::Ref<engine::SceneObject> tile = engine::SceneObject::CreateTemplate("Tile3D");
    tile->transform().SetLocalScale({2, 2, 2});
    auto& renderer = tile->Add<engine::render::MeshDrawing>();
    renderer.materials = {std::make_shared<engine::camera::Material>()};
    tile->Add<Letters>().uiBase = false;
    engine::SceneObject::Create("Letter", &tile->transform())->Add<engine::camera::WorldText>();
    engine::Ref<engine::SceneObject> bg = engine::SceneObject::CreateTemplate("Background");

    engine::Ref<engine::SceneObject> o = engine::SceneObject::Create("Board3D");
    o->Activate(false);
    auto& b = o->Add<WordSearch>();
    b.uiBase = false;
    b.gridX = 4;
    b.gridY = 3;
    b.spacing = 1.5f;
    b.tileScale = 0.5f;
    b.sensitivity = 3.0f;  // clamped to 1
    b.wordsPositions = {10, 0, 5};
    b.words = {"ox"};
    b.maxWordLetters = 4;
    b.tile = tile;
    b.background = bg;
    b.defaultTint = {0.2f, 0.3f, 0.4f, 1};
    o->Activate(true);
    Step();

    EXPECT_EQ(b.sensitivity, 1.0f);
    ASSERT_TRUE(b.backgroundObject);
    EXPECT_EQ(b.backgroundObject->transform().Position(), glm::vec3(10, 0, 5));
    Letters& corner = *b.spawnedTiles[3][2];
    EXPECT_EQ(corner.sceneObject().Parent(), b.backgroundObject.Get());
    // p = spacing × scale × index − (grid div 2), then × tileScale.
    EXPECT_EQ(corner.transform().LocalPosition(), glm::vec3((1.5f * 2 * 3 - 2) * 0.5f, (1.5f * 2 * 2 - 1) * 0.5f, 0));
    EXPECT_EQ(corner.transform().LocalScale(), glm::vec3(0.5f));
    EXPECT_EQ(corner.letter->text, b.matrix[3][2]);
    EXPECT_NE(b.spawnedTiles[0][0]->rend->materials[0], corner.rend->materials[0]);
    ASSERT_NE(corner.sceneObject().Find<engine::physics::BoxHull>(), nullptr);
    EXPECT_EQ(corner.sceneObject().Find<engine::physics::BoxHull>()->size, glm::vec3(1, 1, 1));
    EXPECT_TRUE(Same(corner.Tint(), b.defaultTint));
    EXPECT_EQ(b.totalWords, 1);
    device->Now().TouchPath(1, {{400, 300}});
    StepFrames(3);
    EXPECT_EQ(b.identified, 0);
}

}  // namespace
