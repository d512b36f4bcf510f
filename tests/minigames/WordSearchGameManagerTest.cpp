#include "minigames/WordSearchGameManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/ui/Canvas.h"
#include "tests/support/Harness.h"

namespace {

using engine::Ref;
using engine::SceneObject;

// A grid manager on a 500 x 400 rectangle of a canvas, with a letter template.
class Grid : public engine::test::EngineTest {
protected:
    WordSearchGameManager& Make(std::vector<std::string> words, int numWords, int width = 10, int height = 8) {
        Ref<SceneObject> root = SceneObject::CreateWith<engine::ui::ScreenRect>("canvas");
        root->Add<engine::ui::Canvas>();
        Ref<SceneObject> o = SceneObject::CreateWith<engine::ui::ScreenRect>("grid", &root->transform());
        o->Activate(false);
        auto& rect = *o->Find<engine::ui::ScreenRect>();
        rect.SetExtraSize({500, 400});
        Ref<SceneObject> letter = SceneObject::CreateTemplateWith<engine::ui::ScreenRect>("Letter");
        auto& r = *letter->Find<engine::ui::ScreenRect>();
        r.SetAnchors({0, 0}, {0, 0});
        r.SetPivot({0, 0});
        auto& manager = o->Add<WordSearchGameManager>();
        manager.wordList = std::move(words);
        manager.numWords = numWords;
        manager.width = width;
        manager.height = height;
        manager.letterPrefab = Ref<engine::ui::Label>(&letter->Add<engine::ui::Label>());
        o->Activate(true);
        return manager;
    }
    static std::vector<engine::ui::Label*> Laid(const WordSearchGameManager& m) {
        return m.sceneObject().FindAllBelow<engine::ui::Label>();
    }
};

// With one word drawn from two, the first is always the one: the draw never reaches the last.
TEST_F(Grid, TheLastWordOfTheListIsNotDrawnWhileAnotherRemains) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        engine::Random::Seed(seed);
        WordSearchGameManager& m = Make({"sun", "moon"}, 1);
        Step();
        ASSERT_EQ(m.wordsSelected, std::vector<std::string>{"sun"});
        EXPECT_EQ(m.wordsToShuffle, std::vector<std::string>{"moon"});
        engine::DestroyNow(*m.sceneObject().Parent());
    }
}

// A rightward word of width - 1 letters starts at x = 0; letters are laid upper-cased, one text
// element per letter at its cell's place in the rectangle.
TEST_F(Grid, LettersAreLaidUpperCasedAtTheirCells) {
    random().PushInt(0).PushInt(3);  // dy = 0, so rightward; x has one choice; y = 3
    WordSearchGameManager& m = Make({"Butterfly"}, 1);
    Step();
    for (int x = 0; x < 9; ++x) EXPECT_EQ(m.lettersGrid[x][3], std::string(1, "BUTTERFLY"[x])) << x;
    EXPECT_TRUE(m.IsGridEmpty(9, 3));
    EXPECT_TRUE(m.IsGridEmpty(0, 4));
    const auto laid = Laid(m);
    ASSERT_EQ(laid.size(), 9u);
    EXPECT_EQ(laid[1]->text(), "U");
    EXPECT_EQ(laid[1]->Find<engine::ui::ScreenRect>()->anchorOffset(), glm::vec2(50, 150));
}

// A start on a taken cell moves along the word; a word whose cells would cover another word's
// different letters, or that is too long for the grid, is left out; asking for more words
// than the list has draws them all.
TEST_F(Grid, CollisionsAndShortListsAreHandled) {
    random()
        .PushInt(0).PushInt(0).PushInt(0) // draws "cat", "dog", "fig"; "elephantine" is what is left
        .PushInt(0).PushInt(0).PushInt(3) // cat: rightward from (0, 3)
        .PushInt(0).PushInt(0).PushInt(3) // dog: rightward from (0, 3), taken: moves to (3, 3)
        .PushInt(-1).PushInt(0).PushInt(1).PushInt(5)  // fig: down from (1, 5); its 'g' would cover the 'a'
        .PushInt(0);                      // elephantine: rightward, no room
    WordSearchGameManager& m = Make({"cat", "dog", "fig", "elephantine"}, 9);
    Step();
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "fewer than the 9 asked for"));
    EXPECT_EQ(m.wordsSelected.size(), 4u);
    EXPECT_TRUE(Logged(engine::LogLevel::Info, "Shift Grid"));
    EXPECT_EQ(m.lettersGrid[1][3], "A");
    EXPECT_EQ(m.lettersGrid[3][3], "D");
    EXPECT_EQ(m.lettersGrid[5][3], "G");
    EXPECT_TRUE(m.IsGridEmpty(1, 5));
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "No room for \"fig\""));
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "No room for \"elephantine\""));
    EXPECT_EQ(Laid(m).size(), 6u);
}

}  // namespace
