#pragma once
// The motor of the player object. Each physics step the input component hands it a movement
// request; it looks for ground under the feet, turns the body towards the request, jumps from
// the ground, pulls harder towards the ground while airborne, shrinks the capsule to crouch
// (and keeps it small while something is overhead), and tells the animation what to play. On
// the ground the animation's root motion moves the body (AnimatorHelper turns it into the
// body's velocity); in the air physics does.
//
// The object carries a Body and a CapsuleHull; the animated model below it carries the
// Performer and the AnimatorHelper.

#include <glm/glm.hpp>

#include "engine/animation/Performer.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Body.h"
#include "engine/physics/Shapes.h"

namespace Tovak::Quadrel {

class AnimatorHelper;

class ThirdPersonCharacter : public engine::Component {
public:
    float m_MovingTurnSpeed = 360;      // degrees per second at full forward speed
    float m_StationaryTurnSpeed = 180;  // degrees per second standing
    float m_JumpPower = 12;
    float m_GravityMultiplier = 2;
    float m_RunCycleLegOffset = 0.2f;
    float m_MoveSpeedMultiplier = 1;
    float m_AnimSpeedMultiplier = 1;
    float m_GroundCheckDistance = 0.1f;  // the ground probe's length now (0.01 while rising)

    // One physics step of movement: `move` in world space (longer than 1 is cut to 1).
    void Move(glm::vec3 move, bool crouch, bool jump);
    // Comes to rest at once: no forward or turn amount, and the animation told so undamped.
    void StopMove();

    // What the motor decided in its last step.
    bool IsGrounded() const { return m_IsGrounded; }
    bool IsCrouching() const { return m_Crouching; }
    float TurnAmount() const { return m_TurnAmount; }
    float ForwardAmount() const { return m_ForwardAmount; }
    glm::vec3 GroundNormal() const { return m_GroundNormal; }

protected:
    void OnFirstFrame() override;

private:
    void Begin();
    void CheckGroundStatus();
    void ApplyExtraTurnRotation();
    void HandleGroundedMovement(bool crouch, bool jump);
    void HandleAirborneMovement();
    void ScaleCapsuleForCrouching(bool crouch);
    void PreventStandingInLowHeadroom();
    bool SomethingOverhead() const;
    void UpdateAnimator(const glm::vec3& move);
    void SetRootMotion(bool on);

    engine::Ref<engine::physics::Body> m_Rigidbody;
    engine::Ref<engine::animation::Performer> m_Animator;
    engine::Ref<AnimatorHelper> m_animHelper;
    engine::Ref<engine::physics::CapsuleHull> m_Capsule;
    bool m_IsGrounded = false;
    float m_OrigGroundCheckDistance = 0;
    float m_TurnAmount = 0;
    float m_ForwardAmount = 0;
    glm::vec3 m_GroundNormal{0, 1, 0};
    float m_CapsuleHeight = 0;
    glm::vec3 m_CapsuleCenter{0.0f};
    bool m_Crouching = false;
    // Move may come before this component's first frame (the input component's step can
    // run first); the start then runs there.
    bool begun_ = false;
    bool risingFromJump_ = false;  // jumped, and not yet falling
};
ENGINE_COMPONENT(ThirdPersonCharacter, m_MovingTurnSpeed, m_StationaryTurnSpeed, m_JumpPower, m_GravityMultiplier,
                 m_RunCycleLegOffset, m_MoveSpeedMultiplier, m_AnimSpeedMultiplier, m_GroundCheckDistance);

}  // namespace Tovak::Quadrel
