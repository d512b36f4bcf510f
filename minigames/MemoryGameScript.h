#pragma once
// The pairs game: pictures drawn at random, each on two cards dealt face up into a grid,
// turned face down after a preview; the player turns two at a time. A level is won when
// every pair is open; the next level has one pair more, until the last, after which the
// scene's state machine hears of the win.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/SoundClip.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "engine/graphics/Sprite.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/UiEvents.h"
#include "minigames/CardScript.h"

namespace Tovak::Quadrel {

class MemoryGameScript : public engine::Component {
public:
    // Settings --------------------------------------------------------------------------
    std::vector<engine::graphics::SpritePtr> animalSprites;
    int32_t startSets = 0;  // pairs in the first level; grows by one per level while playing
    int32_t finalSets = 0;  // pairs in the last level
    engine::Ref<engine::SceneObject> cardPrefabs;
    engine::audio::SoundClipPtr matches;   // may be absent
    engine::audio::SoundClipPtr mismatch;  // may be absent
    float wGap = 0;
    float hGap = 0;
    engine::Ref<engine::fsm::StateMachine> fsm;
    std::string winEvent;
    std::string nextMatch;
    engine::Ref<engine::ui::UiEvents> eventSystem;

    // While playing -----------------------------------------------------------------------
    int32_t baseSets = 0;
    int32_t cardCol = 0;
    int32_t cardRow = 0;
    std::unordered_map<int64_t, engine::Ref<CardScript>> cardScript;  // by the card object's id
    std::vector<engine::Ref<engine::SceneObject>> cardOnDeck;
    std::vector<engine::Ref<engine::SceneObject>> cardPos;
    engine::Ref<engine::SceneObject> firstCard;
    engine::Ref<engine::SceneObject> secondCard;
    std::vector<engine::graphics::SpritePtr> animalPicked;
    int32_t foundMatches = 0;
    int32_t round = 0;
    int32_t score = 0;
    bool disableMove = false;
    bool intermission = false;
    engine::Ref<engine::audio::SoundSource> audioSource;
    engine::Ref<engine::ui::ScreenRect> cardsParent;

    void InitDeck();
    void InitCards();
    void CardPositioning();
    void OnFingerDown(glm::vec2 position);
    void FlipBack();
    void EnableMove();
    void ResetDeck();

    // Seconds the game waits before its delayed steps.
    static constexpr float kDealMoveSeconds = 0.5f;
    static constexpr float kPreviewSeconds = 2.0f;
    static constexpr float kFlipBackSeconds = 1.0f;
    static constexpr float kEnableMoveSeconds = 0.5f;
    static constexpr float kResetDeckSeconds = 3.0f;
    static constexpr float kDealHeight = 800.0f;  // cards fly in from this far above their place

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    CardScript* ScriptOf(const engine::SceneObject* card) const;
    void Play(const engine::audio::SoundClipPtr& clip);
    void Send(const std::string& event);
    bool CheckSettings();

    bool playable_ = false;
};

}  // namespace Tovak::Quadrel
