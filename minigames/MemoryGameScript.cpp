/*
 * Runs a pairs game from dealing to the final win. The first frame checks the settings and deals;
 * after that, presses reach OnFingerDown, which opens cards, compares two of them and tests
 * whether the level is won. Delayed calls carry the game on: FlipBack and EnableMove after a miss,
 * ResetDeck after a won level. Two flags hold presses off: disableMove during previews and misses,
 * intermission from a won level until the next deal has landed.
 */
#include "minigames/MemoryGameScript.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/tween/Motions.h"
#include "engine/ui/Image.h"
#include "world/Extensions.h"

namespace Tovak::Quadrel {

using engine::Ref;
using engine::SceneObject;
using engine::tween::Motion;
using engine::tween::Motions;

namespace {

// The score a found pair adds and a wrong guess takes (never below zero).
constexpr int32_t kPairPoints = 10;
constexpr int32_t kMissPoints = 2;
// How far a mismatched card shakes, in the screen's reference pixels.
constexpr float kShakePixels = 12.0f;

// The shake's duration of 1 equals kFlipBackSeconds, so the cards shake for as long as they stay
// open after a miss.
engine::tween::ShakeSettings MismatchShake() {
    engine::tween::ShakeSettings s;
    s.duration = 1;
    // In the screen's reference pixels: a tenth of a pixel (a world unit's share elsewhere)
    // would not be seen.
    s.strength = {kShakePixels, kShakePixels, 0.0f};
    s.vibrato = 25;
    s.randomness = 360;
    s.snapping = false;
    s.fadeOut = true;
    return s;
}

}  // namespace

void MemoryGameScript::OnFirstFrame() {
    // Recorded before CheckSettings, which overwrites baseSets together with startSets when it
    // corrects the first level.
    baseSets = startSets;
    audioSource = &sceneObject().Add<engine::audio::SoundSource>();
    if (transform().ChildCount() > 0) cardsParent = transform().Child(0)->sceneObject().Find<engine::ui::ScreenRect>();
    playable_ = CheckSettings();
    if (playable_) InitDeck();
}

// Settings that cannot make a game are reported once and put right where a child can still
// play; only a game with nothing to deal stays still.
bool MemoryGameScript::CheckSettings() {
    const auto pictures = static_cast<int32_t>(std::count_if(animalSprites.begin(), animalSprites.end(),
                                                             [](const auto& s) { return s != nullptr; }));
    // Empty entries go, so that the count above equals the list's size and no card is dealt
    // without a picture.
    std::erase(animalSprites, nullptr);
    if (!cardsParent) {
        engine::Log::Error("MemoryGameScript: the panel needs a first child to hold the cards", this);
        return false;
    }
    if (!cardPrefabs || !cardPrefabs->Find<CardScript>()) {
        engine::Log::Error("MemoryGameScript: no card template with a CardScript", this);
        return false;
    }
    if (pictures == 0) {
        engine::Log::Error("MemoryGameScript: no pictures to deal", this);
        return false;
    }
    if (startSets < 1) {
        engine::Log::Warning("MemoryGameScript: startSets is " + std::to_string(startSets) + "; the game starts with 1 pair",
                             this);
        startSets = baseSets = 1;
    }
    if (startSets > pictures) {
        engine::Log::Warning("MemoryGameScript: " + std::to_string(pictures) + " pictures cannot make " +
                                 std::to_string(startSets) + " pairs; the first level has " + std::to_string(pictures),
                             this);
        startSets = baseSets = pictures;
    }
    if (finalSets > pictures) {
        engine::Log::Warning("MemoryGameScript: " + std::to_string(pictures) + " pictures cannot make " +
                                 std::to_string(finalSets) + " pairs; the last level has " + std::to_string(pictures),
                             this);
        finalSets = pictures;
    }
    // Only a warning: after the first win, baseSets + 1 is already above finalSets, so
    // OnFingerDown sends the win event.
    if (finalSets < startSets)
        engine::Log::Warning("MemoryGameScript: finalSets is below startSets; the first level is the last", this);
    return true;
}

void MemoryGameScript::InitDeck() {
    animalPicked = animalSprites;
    Extensions::ShuffleList(animalPicked);
    animalPicked.resize(static_cast<std::size_t>(std::clamp<int32_t>(startSets, 0, int32_t(animalPicked.size()))));
    foundMatches = 0;
    // Both shapes hold exactly two cards per pair: 3 pairs give 3 rows of 2 columns, 4 pairs give
    // 2 rows of 4, and 6 pairs give 3 rows of 4.
    if (startSets % 3 == 0) {
        cardRow = 3;
        cardCol = 2 * startSets / 3;
    } else {
        cardRow = 2;
        cardCol = startSets;
    }
    // Presses stay blocked until a card's preview ends in CardPositioning.
    disableMove = true;
    InitCards();
    CardPositioning();
}

// Makes two cards per picked picture and enters each in three places: cardScript finds its script
// by id, cardOnDeck keeps it for ResetDeck, and cardPos is the pool that CardPositioning empties.
void MemoryGameScript::InitCards() {
    for (const auto& picture : animalPicked) {
        for (int copy = 0; copy < 2; ++copy) {
            SceneObject& card = engine::Copy(*cardPrefabs, &cardsParent->transform());
            card.transform().SetLocalPosition({0, 0, 0});
            card.transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
            auto* script = card.Find<CardScript>();
            script->animalImage = picture;
            script->SetTag();
            cardScript[card.Id()] = script;
            cardOnDeck.emplace_back(card);
            cardPos.emplace_back(card);
        }
    }
}

void MemoryGameScript::CardPositioning() {
    // The cards were made this frame: their rectangles are settled now, so that their sizes
    // place the grid.
    if (cardsParent) cardsParent->LayoutNow();
    auto deal = Motions::Chain();
    for (int32_t c = 0; c < cardCol; ++c) {
        for (int32_t r = 0; r < cardRow && !cardPos.empty(); ++r) {
            // Drawing from the pool and erasing the drawn card gives each card one cell, in random
            // order.
            const auto pick = static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(cardPos.size())));
            Ref<SceneObject> card = cardPos[pick];
            cardPos.erase(cardPos.begin() + static_cast<std::ptrdiff_t>(pick));
            auto* rect = card->Find<engine::ui::ScreenRect>();
            if (!rect) continue;
            const glm::vec2 size = rect->size();
            // Centres the grid on the anchor. With 2 columns, cards 150 wide and a gap of 16, the
            // centres lie at -83 and 83; 3 rows of the same size lie at -166, 0 and 166.
            const glm::vec2 place{(float(c) + 0.5f - float(cardCol) * 0.5f) * (size.x + wGap),
                                  (float(r) + 0.5f - float(cardRow) * 0.5f) * (size.y + hGap)};
            rect->SetAnchorOffset(place + glm::vec2(0, kDealHeight));
            rect->SetScale({1, 1});
            engine::ui::ScreenRect* at = rect;
            Motion move = Motions::Animate<glm::vec2>([at] { return at->anchorOffset(); },
                                                      [at](const glm::vec2& p) { at->SetAnchorOffset(p); }, place,
                                                      kDealMoveSeconds);
            move.BindTo(*rect);
            // Each card turns face down kPreviewSeconds after its own landing, so the cards close
            // in the order they arrived.
            move.WhenDone(*this, [this, card] {
                disableMove = true;
                CallLater(
                    [this, card] {
                        if (auto* script = ScriptOf(card.Get())) script->FlipCard(false);
                        disableMove = false;
                    },
                    kPreviewSeconds);
            });
            // Staggers the deal: the first cell starts at 0.1, the one in column 3, row 2 at 0.6.
            deal.At(float(c + 1) * float(r + 1) / 10.0f, move);
        }
    }
    deal.WhenDone(*this, [this] { intermission = false; });
}

void MemoryGameScript::OnFrame() {
    if (!playable_) return;
    for (const auto& touch : engine::input::Input::Touches()) {
        if (touch.phase == engine::input::TouchPoint::Phase::Began) OnFingerDown(touch.position);
        break;  // the first touch only
    }
    if (engine::input::Input::MousePressed(0)) OnFingerDown(engine::input::Input::MousePosition());
}

// Returns null for an object that is not a dealt card, which is how OnFingerDown ignores presses
// on other elements.
CardScript* MemoryGameScript::ScriptOf(const SceneObject* card) const {
    if (!card) return nullptr;
    const auto found = cardScript.find(card->Id());
    return found == cardScript.end() ? nullptr : found->second.Get();
}

void MemoryGameScript::OnFingerDown(glm::vec2 position) {
    const auto hits = engine::ui::UiEvents::RayCastAll(position);
    if (!hits.empty() && !disableMove && !intermission) {
        // The hit element of a card is a direct child of the card; a press on anything
        // else (the panel, a label) is no move.
        engine::Transform* parent = hits.front().object ? hits.front().object->transform().Parent() : nullptr;
        SceneObject* card = parent ? &parent->sceneObject() : nullptr;
        CardScript* script = ScriptOf(card);
        // With no card open the press opens the first; a different card becomes the second and is
        // compared; the same card again just stays open and costs nothing.
        if (script && !firstCard) {
            firstCard = card;
            script->FlipCard(true);
        } else if (script && firstCard.Get() != card) {
            secondCard = card;
            script->FlipCard(true);
            disableMove = true;
            CardScript* first = ScriptOf(firstCard.Get());
            if (first && first->tagName == script->tagName) {
                // A found pair stops taking hits, so neither card can be chosen again in this
                // level.
                for (CardScript* s : {first, script})
                    if (auto* image = s->sceneObject().FindBelow<engine::ui::Image>()) image->SetHitTarget(false);
                disableMove = false;
                firstCard = nullptr;
                secondCard = nullptr;
                score += kPairPoints;
                foundMatches += 1;
                Play(matches);
            } else {
                // A score of 10 drops to 8, while a score of 0 stays as it is.
                if (score >= kMissPoints) score -= kMissPoints;
                for (const Ref<SceneObject>& shaken : {firstCard, secondCard})
                    if (shaken) Motions::Shake(shaken->transform(), MismatchShake());
                Play(mismatch);
                // Presses come back after 1.5 seconds in all: 1 until FlipBack, then 0.5 until
                // EnableMove.
                CallLater([this] { FlipBack(); }, kFlipBackSeconds);
            }
        } else if (script) {
            script->FlipCard(true);
        }
    }
    // The level-won check runs whatever was pressed, but not while the game rests between
    // levels or after its last: a finished game must not report its win again on every press.
    if (!intermission && foundMatches == startSets) {
        // The next deal clears this once it has landed; after the last level no deal follows, so
        // it stays set.
        intermission = true;
        round += 1;
        // From 3 to 6 pairs: wins 1 to 3 compare 6 with 4, 5 and 6 and go on; win 4 compares it
        // with 7 and ends the game.
        if (finalSets >= baseSets + round) {
            Send(nextMatch);
            startSets += 1;
            CallLater([this] { ResetDeck(); }, kResetDeckSeconds);
        } else {
            Send(winEvent);
            startSets = baseSets;
        }
    }
}

void MemoryGameScript::FlipBack() {
    for (const Ref<SceneObject>& card : {firstCard, secondCard})
        if (auto* script = ScriptOf(card.Get())) script->FlipCard(false);
    // Cleared only after both cards are turned, since the loop above reads these references.
    firstCard = nullptr;
    secondCard = nullptr;
    CallLater([this] { EnableMove(); }, kEnableMoveSeconds);
}

void MemoryGameScript::EnableMove() { disableMove = false; }

// The containers must be empty before InitDeck, because InitCards appends to them and would
// otherwise mix destroyed cards with new ones.
void MemoryGameScript::ResetDeck() {
    for (const Ref<SceneObject>& card : cardOnDeck)
        if (card) engine::Destroy(*card);
    cardOnDeck.clear();
    cardScript.clear();
    cardPos.clear();
    animalPicked.clear();
    InitDeck();
}

void MemoryGameScript::Play(const engine::audio::SoundClipPtr& clip) {
    if (clip && audioSource) audioSource->PlayOnce(clip);
}

void MemoryGameScript::Send(const std::string& event) {
    if (fsm) fsm->SendEvent(event);
    else engine::Log::Warning("MemoryGameScript: no state machine to tell \"" + event + "\"", this);
}

}  // namespace Tovak::Quadrel
