/*
 * Plays the memory card game by scripted clicks and checks its dealing, scoring, levels and
 * layout. Most tests let Game put together a panel, a card template and a small state machine by
 * hand, while the last two build the whole screen from content. Time moves only when a test steps
 * it, so a game needs a Step to deal its cards and then Deal to wait out the flight and the
 * preview before presses count. What the game reports is read from its own fields and from the
 * state its events have led the machine to.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/graphics/Texture.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/UiEvents.h"
#include "minigames/CardScript.h"
#include "minigames/MemoryCardsScreen.h"
#include "minigames/MemoryGameScript.h"
#include "tests/support/Harness.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::ui::Image;
using engine::ui::ScreenRect;
using Tovak::Quadrel::CardScript;
using Tovak::Quadrel::MemoryGameScript;

// Each call makes a new sprite, so two pictures never compare equal even though their textures are
// alike in size. The tests rely on this to tell a card's picture from its back.
engine::graphics::SpritePtr Picture(const std::string& name) {
    auto sprite = engine::graphics::Sprite::Create(std::make_shared<engine::graphics::Texture>(4, 4));
    sprite->name = name;
    return sprite;
}

// A game on a 1280 x 720 scripted screen, with a state machine that moves on the two events
// so a test can tell which arrived and how often.
class MemoryGameTest : public engine::test::EngineTest {
protected:
    // The back picture is made here, before a game exists, because Game puts it on the card
    // template and the tests later compare faces with it.
    MemoryGameTest() : device(std::make_shared<engine::input::ScriptedDevice>()) {
        engine::input::Input::UseDevice(device);
        device->SetScreen({1280, 720});
        Step();
        root = &ScreenRect::Create("canvas").sceneObject();
        root->Add<engine::ui::Canvas>();
        SceneObject::Create("events")->Add<engine::ui::UiEvents>();
        back = Picture("back");
    }

    // Fills in the settings after the script is added but before a frame has run, so the caller
    // must Step before looking for cards. The numbers are passed on unchecked, which lets a test
    // hand over settings that make no sense. The fixture's fsm then points to the machine of the
    // latest game.
    MemoryGameScript& Game(int startSets, int finalSets, int pictures = 6) {
        Ref<SceneObject> panel = &ScreenRect::Create("panel", &root->transform()).sceneObject();
        static_cast<ScreenRect&>(panel->transform()).Fill();
        Ref<SceneObject> cards = &ScreenRect::Create("cards", &panel->transform()).sceneObject();
        static_cast<ScreenRect&>(cards->transform()).Fill();

        Ref<SceneObject> card = SceneObject::CreateTemplateWith<ScreenRect>("card");
        auto& rect = static_cast<ScreenRect&>(card->transform());
        // With both anchors in the middle of the parent, the card's size is exactly the 100 x 100
        // set below, and its offset is measured from the panel's centre. The grid test depends on
        // that.
        rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rect.SetExtraSize({100, 100});
        Ref<SceneObject> face = &ScreenRect::Create("face", &card->transform()).sceneObject();
        static_cast<ScreenRect&>(face->transform()).Fill();
        auto& image = face->Add<Image>();
        image.sprite = back;
        card->Add<CardScript>().childImage = &image;

        auto& machine = SceneObject::Create("fsm")->Add<engine::fsm::StateMachine>();
        // A repeated event leads to a state of its own, as does NEXT after WIN. A second WIN thus
        // shows as "Won again", where a machine that stayed in "Won" would hide it.
        auto graph = engine::fsm::GraphBuilder("memory test")
                         .State("Playing").On("NEXT", "Next level").On("WIN", "Won")
                         .State("Next level").On("NEXT", "Next level again").On("WIN", "Won")
                         .State("Next level again").On("WIN", "Won")
                         .State("Won").On("WIN", "Won again").On("NEXT", "Next after the win")
                         .State("Won again")
                         .State("Next after the win")
                         .Start("Playing")
                         .Build();
        EXPECT_TRUE(machine.Use(graph));
        fsm = &machine;

        auto& game = panel->Add<MemoryGameScript>();
        for (int i = 0; i < pictures; ++i) game.animalSprites.push_back(Picture("picture " + std::to_string(i)));
        game.startSets = startSets;
        game.finalSets = finalSets;
        game.cardPrefabs = card;
        game.wGap = 10;
        game.hGap = 10;
        game.fsm = &machine;
        game.winEvent = "WIN";
        game.nextMatch = "NEXT";
        return game;
    }

    // Passes over empty places on the deck. The cards come in deck order, which says nothing about
    // which two belong together; Pairs sorts that out.
    std::vector<CardScript*> Cards(const MemoryGameScript& game) const {
        std::vector<CardScript*> out;
        for (const auto& card : game.cardOnDeck)
            if (card) out.push_back(card->Find<CardScript>());
        return out;
    }
    // The two cards of each picture.
    std::map<std::string, std::vector<CardScript*>> Pairs(const MemoryGameScript& game) const {
        // The map is ordered by tag, so with two or more pairs its first and last entries are sure
        // to be different pictures. The tests use these two to make a mismatch.
        std::map<std::string, std::vector<CardScript*>> out;
        for (CardScript* c : Cards(game)) out[c->tagName].push_back(c);
        return out;
    }

    // Aims at where the card's image is at this moment, so it also hits a card that is still
    // moving. The rectangle is already in screen units and needs no camera. Two frames follow so
    // that the click is handled before the caller looks at the result.
    void Press(const CardScript& card) {
        const glm::vec2 at = card.childImage->rect()->screenRect().centre();
        device->Now().Click(at);
        StepFrames(2);
    }
    void Deal() { StepSeconds(4.0f); }  // every card landed and its preview over

    bool ShowsPicture(const CardScript& card) const { return card.childImage->sprite == card.animalImage; }
    // Needs a game made by Game; until then fsm is null. Tests that build the screen from content
    // ask the screen's own machine instead.
    std::string State() const { return std::string(fsm->ActiveStateName()); }

    std::shared_ptr<engine::input::ScriptedDevice> device;
    Ref<SceneObject> root;
    engine::graphics::SpritePtr back;
    engine::fsm::StateMachine* fsm = nullptr;
};

TEST_F(MemoryGameTest, AWholeGameToTheWin) {
    // Two pairs at the start and three at the end make a game of exactly two levels.
    MemoryGameScript& game = Game(2, 3);
    Step();
    ASSERT_EQ(Cards(game).size(), 4u);
    EXPECT_TRUE(game.disableMove);

    // While the cards fly in and show their pictures, presses do nothing.
    StepSeconds(0.8f);
    Press(*Cards(game)[0]);
    EXPECT_FALSE(game.firstCard);
    for (CardScript* c : Cards(game)) EXPECT_TRUE(ShowsPicture(*c)) << c->tagName;
    Deal();
    for (CardScript* c : Cards(game)) EXPECT_EQ(c->childImage->sprite, back) << "the preview is over";
    EXPECT_FALSE(game.disableMove);

    auto pairs = Pairs(game);
    ASSERT_EQ(pairs.size(), 2u);
    CardScript* a1 = pairs.begin()->second[0];
    CardScript* a2 = pairs.begin()->second[1];
    CardScript* b1 = pairs.rbegin()->second[0];
    CardScript* b2 = pairs.rbegin()->second[1];

    // A mismatch at score 0 takes nothing; both turn back after the shake.
    Press(*a1);
    EXPECT_EQ(game.firstCard.Get(), &a1->sceneObject());
    Press(*b1);
    EXPECT_TRUE(game.disableMove);
    // A mismatch costs points only when there are some to take, so the score does not fall below
    // 0.
    EXPECT_EQ(game.score, 0);
    StepSeconds(0.6f);
    EXPECT_TRUE(ShowsPicture(*a1) && ShowsPicture(*b1)) << "both stay open while they shake";
    StepSeconds(1.6f);
    EXPECT_FALSE(game.firstCard);
    EXPECT_FALSE(game.disableMove);
    EXPECT_EQ(a1->childImage->sprite, back);
    EXPECT_EQ(b1->childImage->sprite, back);

    // Pressing the open first card again is no move.
    Press(*a1);
    Press(*a1);
    EXPECT_EQ(game.firstCard.Get(), &a1->sceneObject());
    EXPECT_FALSE(game.secondCard);

    // A pair stays open and can no longer be pressed.
    Press(*a2);
    EXPECT_EQ(game.score, 10);
    EXPECT_EQ(game.foundMatches, 1);
    // The matched cards are taken out of the reach of presses, so the press on a2 below cannot
    // become the first card of a new move.
    EXPECT_FALSE(a1->childImage->hitTarget());
    Press(*a2);
    EXPECT_FALSE(game.firstCard);

    Press(*b1);
    Press(*b2);
    // The second pair brings the score to 20 and empties the level. As 2 pairs is still below the
    // final 3, the event is NEXT and not WIN.
    EXPECT_EQ(game.round, 1);
    EXPECT_EQ(State(), "Next level");
    EXPECT_TRUE(game.intermission);

    // The next level has one pair more, dealt 3 s later.
    StepSeconds(3.1f);
    // The game raises startSets itself from level to level. Three pairs are six cards, laid out in
    // three rows of two.
    EXPECT_EQ(game.startSets, 3);
    EXPECT_EQ(game.cardCol, 2);
    EXPECT_EQ(game.cardRow, 3);
    ASSERT_EQ(Cards(game).size(), 6u);
    Deal();
    EXPECT_FALSE(game.intermission);

    // The next level has dealt new cards, so the pairs are collected again; the pointers taken
    // above belong to the first level.
    pairs = Pairs(game);
    auto it = pairs.begin();
    CardScript* x = it->second[0];
    CardScript* y = std::next(it)->second[0];
    Press(*x);
    Press(*y);
    EXPECT_EQ(game.score, 18) << "a mismatch at 20 takes 2";
    // Moves are held back until the mismatched cards have turned over again, and without this wait
    // the first presses of the loop would be lost.
    StepSeconds(1.6f);
    for (auto& [tag, both] : pairs) {
        Press(*both[0]);
        Press(*both[1]);
    }
    // The three pairs add 30 to the 18 left after the mismatch.
    EXPECT_EQ(game.score, 48);
    EXPECT_EQ(game.round, 2);
    EXPECT_EQ(State(), "Won");
    // After the win the number of pairs returns to its starting value, so another game would begin
    // with the small level again.
    EXPECT_EQ(game.startSets, game.baseSets);
}

TEST_F(MemoryGameTest, AFinishedGameDoesNotReportItsWinAgain) {
    // One pair at the start and at the end: the two cards match in either order, and the first
    // level is also the last.
    MemoryGameScript& game = Game(1, 1);
    Step();
    Deal();
    auto cards = Cards(game);
    ASSERT_EQ(cards.size(), 2u);
    Press(*cards[0]);
    Press(*cards[1]);
    EXPECT_EQ(State(), "Won");
    EXPECT_EQ(game.round, 1);
    Press(*cards[0]);
    // Longer than the 3 s after which a next level is dealt, so a deal or an event set off by
    // mistake would have shown by the checks below.
    StepSeconds(4);
    Press(*cards[1]);
    EXPECT_EQ(State(), "Won");
    EXPECT_EQ(game.round, 1);
}

TEST_F(MemoryGameTest, TheGridFollowsThePairCount) {
    struct Case {
        int sets, rows, cols;
    };
    // Rows times columns is twice the number of pairs: 6 pairs are 12 cards in 3 x 4, 5 pairs are
    // 10 cards in 2 x 5. Three pairs stand upright, with more rows than columns.
    for (const Case c : {Case{6, 3, 4}, Case{4, 2, 4}, Case{5, 2, 5}, Case{3, 3, 2}}) {
        MemoryGameScript& game = Game(c.sets, c.sets);
        Step();
        Deal();
        EXPECT_EQ(game.cardRow, c.rows) << c.sets;
        EXPECT_EQ(game.cardCol, c.cols) << c.sets;
        // Every card on its own place of a grid centred on the panel.
        std::set<std::pair<int, int>> places;
        glm::vec2 sum{0};
        for (CardScript* card : Cards(game)) {
            // The offset is taken from the panel's centre, so in a centred grid the cards on
            // either side cancel out and the sum is zero. Rounding to whole units makes two cards
            // on one spot fall together in the set, which then has fewer than 2 * sets places.
            const glm::vec2 p = card->sceneObject().Find<ScreenRect>()->anchorOffset();
            places.insert({int(std::lround(p.x)), int(std::lround(p.y))});
            sum += p;
        }
        EXPECT_EQ(places.size(), std::size_t(2 * c.sets)) << c.sets;
        EXPECT_NEAR(sum.x, 0, 1e-3) << c.sets;
        EXPECT_NEAR(sum.y, 0, 1e-3) << c.sets;
        // The cards lie below the panel and go with it. The frame after it lets this happen before
        // the next case deals its own.
        engine::Destroy(game.sceneObject());
        Step();
    }
}

TEST_F(MemoryGameTest, SettingsThatCannotMakeAGameAreReportedAndPutRight) {
    struct Case {
        const char* what;
        int startSets, finalSets, pictures;
        std::size_t cards;  // dealt in the first level
        const char* logged;
    };
    // The number of cards shows how each setting is put right: 3 pictures cut 4 pairs down to 3
    // and so to 6 cards, 0 or -3 pairs become 1 pair, and a final number below the start leaves
    // the 3 starting pairs as they are. Without pictures nothing is dealt.
    for (const Case c : {Case{"too few pictures", 4, 6, 3, 6, "3 pictures cannot make 4 pairs"},
                         Case{"no pairs", 0, 2, 4, 2, "the game starts with 1 pair"},
                         Case{"negative pairs", -3, 2, 4, 2, "the game starts with 1 pair"},
                         Case{"final below start", 3, 2, 4, 6, "finalSets is below startSets"},
                         Case{"no pictures", 2, 2, 0, 0, "no pictures to deal"}}) {
        MemoryGameScript& game = Game(c.startSets, c.finalSets, c.pictures);
        Step();
        Deal();
        EXPECT_EQ(Cards(game).size(), c.cards) << c.what;
        EXPECT_TRUE(Logged(engine::LogLevel::Warning, c.logged) || Logged(engine::LogLevel::Error, c.logged)) << c.what;
        // A game put right must also take a press. With no cards there is nothing to press, and
        // index 0 would lie outside the list.
        if (!Cards(game).empty()) Press(*Cards(game)[0]);
        engine::Destroy(game.sceneObject());
        Step();
    }
}

// A mismatched pair shakes so that a child sees it: several pixels, not a fraction of one.
TEST_F(MemoryGameTest, AMismatchedPairShakesVisibly) {
    MemoryGameScript& game = Game(2, 3);
    Step();
    Deal();
    auto pairs = Pairs(game);
    CardScript* a = pairs.begin()->second[0];
    CardScript* b = pairs.rbegin()->second[0];
    // Taken before the presses, while the card lies still, so that it can serve both as the zero
    // of the shake and as the place to return to.
    const glm::vec2 rest = a->childImage->rect()->screenRect().centre();
    Press(*a);
    Press(*b);
    float widest = 0;
    // Measures after each frame and keeps the widest distance, since a single look could catch the
    // card just as it swings through its resting place.
    for (int i = 0; i < 40; ++i) {
        Step();
        widest = std::max(widest, glm::length(a->childImage->rect()->screenRect().centre() - rest));
    }
    EXPECT_GT(widest, 4.0f);
    StepSeconds(1.5f);
    EXPECT_LT(glm::length(a->childImage->rect()->screenRect().centre() - rest), 0.5f) << "it comes back to rest";
}

// The level's banner covers no card while the cards of a three-row level are previewed.
TEST_F(MemoryGameTest, TheLevelBannerLeavesThePreviewInView) {
    Tovak::Quadrel::MemoryCardsScreenSettings settings;
    settings.contentFolder = std::filesystem::path(SCHOOL_SOURCE_DIR) / "content";
    // Six pairs give three rows, which leaves the banner the least room of the layouts tried in
    // the grid test.
    settings.startSets = 6;
    settings.finalSets = 6;
    auto screen = Tovak::Quadrel::MemoryCardsScreen::Build(settings);
    ASSERT_TRUE(screen) << screen.error();
    Step();
    auto* game = (*screen)->FindBelow<MemoryGameScript>();
    ASSERT_NE(game, nullptr);
    // Until every card has landed: the preview, with the banner up.
    const auto centres = [&] {
        std::vector<glm::vec2> out;
        for (CardScript* c : Cards(*game)) out.push_back(c->childImage->rect()->screenRect().centre());
        return out;
    };
    // Compares the card centres 0.1 s apart and stops at the first pair of equal samples, when the
    // cards have stopped moving. Waiting a fixed time could run past the preview, which is the
    // moment to be checked. At most 50 rounds, or 5 s, are waited.
    for (auto [before, i] = std::pair{centres(), 0}; i < 50; before = centres(), ++i) {
        StepSeconds(0.1f);
        if (centres() == before) break;
    }
    ASSERT_GE(game->cardRow, 3);
    ASSERT_TRUE(game->disableMove) << "the preview is over already";
    auto& strip = static_cast<ScreenRect&>((*screen)->transform().FindDescendant("Banner Strip")->sceneObject().transform());
    ASSERT_TRUE(strip.sceneObject().IsActive());
    const auto band = strip.screenRect();
    for (CardScript* c : Cards(*game)) {
        const auto card = c->childImage->rect()->screenRect();
        // Two rectangles are apart if one ends before the other begins on either axis. Edges that
        // just touch count as apart, because of the <=.
        const bool apart = card.max().x <= band.min.x || band.max().x <= card.min.x || card.max().y <= band.min.y ||
                           band.max().y <= card.min.y;
        EXPECT_TRUE(apart) << "a card under the banner at " << card.centre().x << ", " << card.centre().y;
    }
}

TEST_F(MemoryGameTest, TheScreenFromContentPlaysToItsWin) {
    Tovak::Quadrel::MemoryCardsScreenSettings settings;
    settings.contentFolder = std::filesystem::path(SCHOOL_SOURCE_DIR) / "content";
    // Three pairs and then four make two levels, which is why the loop below runs twice.
    settings.startSets = 3;
    settings.finalSets = 4;
    auto screen = Tovak::Quadrel::MemoryCardsScreen::Build(settings);
    ASSERT_TRUE(screen) << screen.error();
    Step();
    auto* game = (*screen)->FindBelow<MemoryGameScript>();
    ASSERT_NE(game, nullptr);
    EXPECT_GE(game->animalSprites.size(), 12u);
    auto* banner = (*screen)->transform().FindDescendant("Banner")->sceneObject().Find<engine::ui::Label>();
    EXPECT_EQ(banner->text(), "Level 1");
    for (int level = 0; level < 2; ++level) {
        Deal();
        // The pairs are collected anew for each level, and both cards of a pair are pressed in
        // turn, so no mismatch ever takes points away.
        for (auto& [tag, both] : Pairs(*game)) {
            ASSERT_EQ(both.size(), 2u) << tag;
            Press(*both[0]);
            Press(*both[1]);
        }
        if (level == 0) {
            EXPECT_EQ(banner->text(), "Well done!");
            // Waits out the 3 s pause so that the next level is being dealt; the Deal at the top
            // of the loop then waits for its preview to end.
            StepSeconds(3.1f);
            EXPECT_EQ(banner->text(), "Level 2");
        }
    }
    // 3 + 4 pairs at 10 points each, with nothing lost to mismatches.
    EXPECT_EQ(game->score, 70);
    EXPECT_EQ(banner->text(), "You found every pair!\nScore: 70");
    EXPECT_TRUE(banner->sceneObject().IsActive());
    // The screen brings its own state machine; the fixture's fsm was never set, because this test
    // does not call Game.
    EXPECT_EQ(std::string((*screen)->Find<engine::fsm::StateMachine>()->ActiveStateName()), "Won");
}

}  // namespace
