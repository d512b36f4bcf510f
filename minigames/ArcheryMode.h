#pragma once
// The player character's archery: switches walking off and the aiming view on, holds a bow
// on the left hand's pivot, and turns the secondary pointer button into draw (press) and
// loose (release). The scene calls EnterArcheryMode, AssignBow and RemoveBow.
//
// The character's own parts are reached through what this needs of them: `controller` and
// `character` are components that are switched off and on, `anim` the character's performer,
// and the animation helper is the character's AnimatorHelper below it.
//
// On touch screens an on-screen "draw" button stands in for the secondary button: pressing
// and holding it draws, lifting the finger looses (aiming is the view's orbit drag).

#include "engine/animation/Performer.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/PointerEvents.h"
#include "minigames/BowScript.h"
#include "world/AnimatorHelper.h"

namespace Tovak::Quadrel {

class ArcheryMode : public engine::Component {
public:
    static constexpr const char* kBowPivotName = "Bow Pivot";
    static constexpr float kTargetViewDelay = 0.1f;

    engine::Ref<engine::Component> controller;
    engine::Ref<engine::Component> character;
    engine::Ref<engine::animation::Performer> anim;
    engine::Ref<AnimatorHelper> animHelper;  // the character's; found below when unset
    engine::Ref<engine::Transform> bowPivot;
    engine::Ref<BowScript> currentBow;
    bool allowShoot = false;
    engine::Ref<engine::ui::PointerEvents> drawButton;  // optional, for touch screens

    static bool arrowDrew;
    static engine::Event<> OnEnterArchery;
    static engine::Event<> OnExitArchery;

    bool HeldBow() const { return static_cast<bool>(currentBow); }
    void EnterArcheryMode(bool active);
    void AssignBow(engine::SceneObject* bow);
    engine::SceneObject* RemoveBow();

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void ListenToDrawButton();
    void SetHandReach(float weight);
    void FireTrigger(const char* name);

    engine::Ref<engine::ui::PointerEvents> heardButton_;
    bool buttonPressed_ = false;   // since the last frame
    bool buttonReleased_ = false;
};
ENGINE_COMPONENT(ArcheryMode, controller, character, anim, bowPivot, allowShoot, drawButton);

}  // namespace Tovak::Quadrel
