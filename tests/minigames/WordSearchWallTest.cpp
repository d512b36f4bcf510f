// The word search on a wall of the 3D school: tiles are scene objects with hit boxes, found
// by a physics ray from the main camera through the pointer.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/camera/Material.h"
#include "engine/camera/WorldText.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/physics/Shapes.h"
#include "engine/render/MeshDrawing.h"
#include "minigames/Letters.h"
#include "minigames/StationRounds.h"
#include "minigames/WordSearch.h"
#include "minigames/WordWallRound.h"
#include "tests/support/Harness.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::graphics::Color;

// Compares the floats exactly, so it holds only for a tint passed on unchanged; a blended or
// rounded colour would not match.
bool Same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Fixture with a 6 x 5 wall of tiles in front of the main camera, hiding the single word "cat".
// Tests look up where the word landed, turn tiles into screen points and drag the scripted pointer
// between them.
class WordSearchWall : public engine::test::EngineTest {
protected:
    WordSearchWall() {
        device = std::make_shared<engine::input::ScriptedDevice>();
        engine::input::Input::UseDevice(device);
        device->SetScreen({800, 600});
        // The camera gets the same 800 x 600 as the device, so a point from ScreenFromWorld can be
        // used directly as a pointer position.
        engine::camera::Camera::SetScreenSize(800, 600);
        Ref<SceneObject> eye = SceneObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        camera = &eye->Add<engine::camera::Camera>();
        eye->transform().SetPosition({0.5f, 0.5f, -12});

        tile = SceneObject::CreateTemplate("Wall Tile");
        tile->Add<engine::render::MeshDrawing>().materials = {std::make_shared<engine::camera::Material>()};
        tile->Add<engine::physics::BoxHull>();
        tile->Add<Letters>().uiBase = false;
        SceneObject::Create("Letter", &tile->transform())->Add<engine::camera::WorldText>();
        background = SceneObject::CreateTemplate("Wall Board");

        // Seeded before the board is built, so every run lays the same grid.
        engine::Random::Seed(5);
        Ref<SceneObject> o = SceneObject::Create("Library Word Search");
        // Kept inactive while the fields are filled in; the grid is laid from them after
        // activation, within the Step below.
        o->Activate(false);
        board = &o->Add<WordSearch>();
        board->uiBase = false;
        board->gridX = 6;
        board->gridY = 5;
        board->spacing = 1.2f;
        board->sensitivity = 0.6f;  // hit boxes smaller than the gaps between tile centres
        board->wordsPositions = {0, 0, 0};
        board->words = {"cat"};
        board->maxWordLetters = 6;
        board->tile = tile;
        board->background = background;
        board->defaultTint = {0.9f, 0.9f, 0.9f, 1};
        board->mouseoverTint = {1, 1, 0, 1};
        board->identifiedTint = {0, 1, 0, 1};
        o->Activate(true);
        Step();
    }
    // The device was installed through a static call and would otherwise outlast this fixture.
    ~WordSearchWall() override { engine::input::Input::Reset(); }

    // The cells that spell `word` in a straight line, in order.
    std::vector<Letters*> FindWord(const std::string& word) const {
        const int w = board->gridX, h = board->gridY, n = static_cast<int>(word.size());
        for (int i = 0; i < w; ++i)
            for (int j = 0; j < h; ++j)
                for (int di = -1; di <= 1; ++di)
                    for (int dj = -1; dj <= 1; ++dj) {
                        // A zero step would stay on one cell, so a word like "aa" would match a
                        // single tile twice.
                        if (di == 0 && dj == 0) continue;
                        std::vector<Letters*> path;
                        for (int k = 0; k < n; ++k) {
                            const int x = i + di * k, y = j + dj * k;
                            // The bounds come first because a negative index cast to size_t
                            // becomes huge. From x = 4 going right, "cat" needs x = 6 on a width
                            // of 6, so the path stops at two tiles.
                            if (x < 0 || y < 0 || x >= w || y >= h) break;
                            if (board->matrix[size_t(x)][size_t(y)] != std::string(1, word[size_t(k)])) break;
                            path.push_back(board->spawnedTiles[size_t(x)][size_t(y)].Get());
                        }
                        // Either break leaves the path short, so full length means every letter
                        // matched. The first match in scan order is returned.
                        if (static_cast<int>(path.size()) == n) return path;
                    }
        // An empty result means the word was not found; callers check the size before using
        // front() or back().
        return {};
    }
    glm::vec2 OnScreen(const Letters& t) const { return glm::vec2(camera->ScreenFromWorld(t.transform().Position())); }

    std::shared_ptr<engine::input::ScriptedDevice> device;
    // Not owned: the camera and the board belong to their scene objects.
    engine::camera::Camera* camera = nullptr;
    Ref<SceneObject> tile, background;
    WordSearch* board = nullptr;
};

TEST_F(WordSearchWall, ADragAcrossTheTilesOfAWordFindsIt) {
    ASSERT_TRUE(board->backgroundObject);
    const std::vector<Letters*> word = FindWord("cat");
    ASSERT_EQ(word.size(), 3u);
    for (Letters* t : word) EXPECT_TRUE(Same(t->Tint(), board->defaultTint));

    device->Now().Drag(OnScreen(*word.front()), OnScreen(*word.back()), 12);
    StepFrames(7);
    // Halfway: the tiles passed so far have joined, tinted as selected.
    EXPECT_EQ(board->selected.size(), 2u);
    EXPECT_TRUE(Same(word[1]->Tint(), board->mouseoverTint));
    // With the 7 frames before, 15 in all: enough for the 12-step drag to end and its release to
    // be handled.
    StepFrames(8);

    EXPECT_EQ(board->identified, 1);
    for (Letters* t : word) {
        EXPECT_TRUE(t->identified);
        // Reads the material itself, so the colour that is drawn is checked and not just the
        // tile's own record.
        EXPECT_TRUE(Same(t->rend->materials[0]->color(), board->identifiedTint));
    }
    // Only the word's tiles took the found tint.
    int found = 0;
    for (auto& column : board->spawnedTiles)
        for (auto& t : column) found += t->identified ? 1 : 0;
    EXPECT_EQ(found, 3);
}

// One letter stays selected, which spells no hidden word, so the release gives the tile its
// default tint back.
TEST_F(WordSearchWall, APointerOffTheWallKeepsTheLastTileAndADragOverOneTileFindsNothing) {
    const std::vector<Letters*> word = FindWord("cat");
    ASSERT_EQ(word.size(), 3u);
    device->Now().Drag(OnScreen(*word.front()), {5, 5}, 3);
    StepFrames(6);
    // The board keeps the current tile as a scene object, hence the comparison with the letter's
    // object.
    EXPECT_EQ(board->current.Get(), &word.front()->sceneObject());
    EXPECT_EQ(board->identified, 0);
    EXPECT_TRUE(Same(word.front()->Tint(), board->defaultTint));
}

// The wall's round is over when its last word is found by a drag, and it goes once to the
// word-search board with ten points a word.
TEST_F(WordSearchWall, FindingTheLastWordEndsTheRoundOnceForTheWordSearchBoard) {
    std::vector<std::pair<std::string, int32_t>> finished;
    // The handler writes to a local vector by reference, so it is removed before the test ends.
    const engine::HandlerId heard = Tovak::Quadrel::StationRounds::OnRoundFinished.Add(
        [&](const std::string& name, int32_t score) { finished.emplace_back(name, score); });
    board->sceneObject().Add<Tovak::Quadrel::WordWallRound>().board = board;
    StepFrames(3);
    // Guards against a round that ends at once, while 0 of 1 words are found.
    EXPECT_TRUE(finished.empty());
    const std::vector<Letters*> word = FindWord("cat");
    ASSERT_EQ(word.size(), 3u);
    device->Now().Drag(OnScreen(*word.front()), OnScreen(*word.back()), 12);
    StepFrames(15);
    ASSERT_EQ(board->identified, board->totalWords);
    // Extra frames with the board still complete: a round reported again each frame would add more
    // entries.
    StepFrames(5);
    ASSERT_EQ(finished.size(), 1u);
    // One hidden word at ten points gives 10.
    EXPECT_EQ(finished[0], (std::pair<std::string, int32_t>{"word-search", 10}));
    Tovak::Quadrel::StationRounds::OnRoundFinished.Remove(heard);
}

}  // namespace
