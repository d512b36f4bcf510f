#include "world/AnimatorHelper.h"

#include "engine/core/Transform.h"
#include "engine/tween/Motions.h"
#include "world/Extensions.h"
#include "world/ThirdPersonCharacter.h"
#include "world/ThirdPersonUserControl.h"

namespace Tovak::Quadrel {

void AnimatorHelper::Setup(engine::animation::Performer* anim, engine::physics::Body* rb, float speedMult) {
    m_Animator = anim;
    m_Rigidbody = rb;
    m_MoveSpeedMultiplier = speedMult;
    oriRhandTarget = rHandTarget;
    // Made once and reused: each reach restarts it, each return plays it backwards.
    rHandIkSmooth.Cancel();
    rHandIkSmooth = engine::tween::Motions::Animate(*this, rHandIk, 1.0f, 1.0f);
    rHandIkSmooth.Keep().WhenRewound(*this, [this] { rHandTarget = oriRhandTarget; });
    rHandIkSmooth.Hold();
    userControl = sceneObject().FindAbove<ThirdPersonUserControl>();
    userMovement = sceneObject().FindAbove<ThirdPersonCharacter>();
}

void AnimatorHelper::OnRootStep(engine::animation::Performer& /*performer*/, const engine::animation::RootStep& step) {
    if (!m_IsGrounded || !(step.seconds > 0) || !m_Rigidbody) return;
    glm::vec3 v = step.positionChange * m_MoveSpeedMultiplier / step.seconds;
    // Gravity and a jump that has just begun keep their vertical speed.
    v.y = m_Rigidbody->Velocity().y;
    m_Rigidbody->SetVelocity(v);
}

void AnimatorHelper::OnReachPass(engine::animation::Performer& performer) {
    engine::animation::LimbGoal& hand = performer.Goal(engine::animation::Limb::RightArm);
    // Without a target there is nothing to reach for: the animated pose stays.
    hand.positionWeight = rHandTarget ? rHandIk : 0.0f;
    if (rHandTarget) hand.position = rHandTarget->transform().Position();
}

void AnimatorHelper::SwitchRHandTarget(engine::SceneObject* target, float delay, bool disableControl) {
    if (userControl) userControl->SetEnabled(!disableControl);
    if (userMovement) userMovement->SetEnabled(!disableControl);
    if (disableControl) {
        if (userControl) userControl->StopMove();
        if (userMovement) userMovement->StopMove();
    }

    rHandIkSmooth.Rerun();
    rHandTarget = target;

    // A second before the end the hand starts back (at once for a delay under a second).
    Extensions::DelayedAction(
        *this,
        [this] {
            rHandIkSmooth.Finish();
            rHandIkSmooth.RunBackwards();
        },
        delay - 1.0f);
    Extensions::DelayedAction(
        *this,
        [this, disableControl] {
            if (userMovement) userMovement->SetEnabled(disableControl);
            if (userControl) userControl->SetEnabled(disableControl);
        },
        delay);
}

}  // namespace Tovak::Quadrel
