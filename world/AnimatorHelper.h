#pragma once
// Sits on the animated model, beside its Performer. On the ground it turns each step of the
// animation's root movement into the body's velocity (keeping the body's own vertical speed,
// so gravity and jumps stay physical), and it bends the right arm towards `rHandTarget` by
// `rHandIk` (the archery draw, a hand reaching for something the screen flow points at).

#include <glm/glm.hpp>

#include "engine/animation/Performer.h"
#include "engine/animation/PerformerHooks.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Body.h"
#include "engine/tween/Motion.h"

namespace Tovak::Quadrel {

class ThirdPersonUserControl;
class ThirdPersonCharacter;

class AnimatorHelper : public engine::Component,
                       public engine::animation::RootMotionTaker,
                       public engine::animation::ReachPlanner {
public:
    float rHandIk = 0;                          // 0..1: how far the right hand reaches
    engine::Ref<engine::SceneObject> rHandTarget;
    engine::Ref<engine::SceneObject> oriRhandTarget;
    engine::tween::Motion rHandIkSmooth;        // rHandIk towards 1 over a second, kept

    // Called by the motor when it starts.
    void Setup(engine::animation::Performer* anim, engine::physics::Body* rb, float speedMult);
    void SetIsGrounded(bool value) { m_IsGrounded = value; }
    void SetRHandIk(float value) { rHandIk = value; }
    // Reaches for `target` for `delay` seconds: the weight rises over a second, and a second
    // before the end falls back (at once when `delay` is under a second), after which the
    // editor-set target returns. The controls are switched on exactly when `disableControl`
    // is false (stopped when it is true) and, after `delay`, set to `disableControl`.
    void SwitchRHandTarget(engine::SceneObject* target, float delay, bool disableControl);

    bool IsGrounded() const { return m_IsGrounded; }

    void OnRootStep(engine::animation::Performer& performer, const engine::animation::RootStep& step) override;
    void OnReachPass(engine::animation::Performer& performer) override;

private:
    bool m_IsGrounded = false;
    engine::Ref<engine::animation::Performer> m_Animator;
    engine::Ref<engine::physics::Body> m_Rigidbody;
    float m_MoveSpeedMultiplier = 1;
    engine::Ref<ThirdPersonUserControl> userControl;
    engine::Ref<ThirdPersonCharacter> userMovement;
};
ENGINE_COMPONENT(AnimatorHelper, rHandIk, rHandTarget);

}  // namespace Tovak::Quadrel
