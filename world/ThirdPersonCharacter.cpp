#include "world/ThirdPersonCharacter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FrameClock.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "world/AnimatorHelper.h"

namespace Tovak::Quadrel {

namespace {
constexpr float kHalf = 0.5f;
// The ground probe starts this far above the feet, inside the capsule (which it does not
// find), so that it also finds ground the feet have sunk into a little.
constexpr float kProbeRise = 0.1f;
// The probe's length in the step a jump starts in; airborne steps then choose.
constexpr float kJumpProbe = 0.1f;
// While rising after a jump the probe is this short, so the ground just left does not count.
constexpr float kRisingProbe = 0.01f;
}  // namespace

void ThirdPersonCharacter::OnFirstFrame() { Begin(); }

void ThirdPersonCharacter::Begin() {
    if (begun_) return;
    begun_ = true;
    engine::SceneObject& self = sceneObject();
    m_Animator = self.FindBelow<engine::animation::Performer>();
    m_animHelper = self.FindBelow<AnimatorHelper>();
    m_Rigidbody = self.Find<engine::physics::Body>();
    m_Capsule = self.Find<engine::physics::CapsuleHull>();
    if (m_Capsule) {
        m_CapsuleHeight = m_Capsule->height;
        m_CapsuleCenter = m_Capsule->centre;
    } else {
        engine::Log::Warning("ThirdPersonCharacter on \"" + self.name() + "\" has no capsule: it cannot crouch", this);
    }
    if (m_Rigidbody)
        m_Rigidbody->SetLockRotation(engine::physics::AxisLock::All());
    else
        engine::Log::Warning("ThirdPersonCharacter on \"" + self.name() + "\" has no body: it cannot move", this);
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
    if (m_animHelper) m_animHelper->Setup(m_Animator.Get(), m_Rigidbody.Get(), m_MoveSpeedMultiplier);
}

void ThirdPersonCharacter::Move(glm::vec3 move, bool crouch, bool jump) {
    Begin();
    if (!std::isfinite(move.x) || !std::isfinite(move.y) || !std::isfinite(move.z)) move = glm::vec3(0.0f);
    // Diagonal full input is no faster than straight input.
    if (glm::length(move) > 1.0f) move = glm::normalize(move);
    move = transform().DirectionToLocal(move);
    CheckGroundStatus();
    move = move - glm::dot(move, m_GroundNormal) * m_GroundNormal;
    m_TurnAmount = std::atan2(move.x, move.z);
    m_ForwardAmount = move.z;

    ApplyExtraTurnRotation();

    if (m_IsGrounded)
        HandleGroundedMovement(crouch, jump);
    else
        HandleAirborneMovement();

    ScaleCapsuleForCrouching(crouch);
    PreventStandingInLowHeadroom();

    UpdateAnimator(move);
}

void ThirdPersonCharacter::StopMove() {
    m_TurnAmount = 0;
    m_ForwardAmount = 0;
    if (m_Animator) {
        m_Animator->SetNumber("Forward", 0.0f);
        m_Animator->SetNumber("Turn", 0.0f);
    }
    UpdateAnimator(glm::vec3(0.0f));
}

void ThirdPersonCharacter::CheckGroundStatus() {
    const glm::vec3 from = transform().Position() + glm::vec3(0, kProbeRise, 0);
    const auto hit = engine::physics::PhysicsWorld::Of(sceneObject())
                         .CastRayFirst(from, glm::vec3(0, -1, 0), std::max(m_GroundCheckDistance, 1e-6f));
    if (hit) {
        m_GroundNormal = hit->normal;
        m_IsGrounded = true;
        SetRootMotion(true);
    } else {
        m_IsGrounded = false;
        m_GroundNormal = glm::vec3(0, 1, 0);
        SetRootMotion(false);
    }
    if (m_animHelper) m_animHelper->SetIsGrounded(m_IsGrounded);
}

void ThirdPersonCharacter::ApplyExtraTurnRotation() {
    // Turning faster the faster the character walks, on top of what the animation turns.
    const float share = std::clamp(m_ForwardAmount, 0.0f, 1.0f);
    const float turnSpeed = m_StationaryTurnSpeed + (m_MovingTurnSpeed - m_StationaryTurnSpeed) * share;
    transform().Rotate(glm::vec3(0, m_TurnAmount * turnSpeed * engine::FrameClock::FrameSeconds(), 0));
}

void ThirdPersonCharacter::HandleGroundedMovement(bool crouch, bool jump) {
    if (!jump || crouch || !m_Animator || !m_Animator->IsInState("Grounded")) return;
    if (m_Rigidbody) {
        const glm::vec3 v = m_Rigidbody->Velocity();
        m_Rigidbody->SetVelocity({v.x, m_JumpPower, v.z});
    }
    m_IsGrounded = false;
    SetRootMotion(false);
    m_GroundCheckDistance = kJumpProbe;
    risingFromJump_ = true;
}

void ThirdPersonCharacter::HandleAirborneMovement() {
    if (!m_Rigidbody) return;
    const glm::vec3 gravity = engine::physics::PhysicsWorld::Of(sceneObject()).Gravity();
    m_Rigidbody->Push(gravity * m_GravityMultiplier - gravity, engine::physics::PushKind::Acceleration);
    // Short only while a jump rises. A body that is not rising from a jump (pushed out of
    // the floor it landed in, bumped up a stair edge) keeps the whole probe: with the short
    // one it could come to rest on the floor without ever finding it again, and stay
    // airborne for good, with no root motion to walk away on.
    const float vy = m_Rigidbody->Velocity().y;
    if (vy < 0) risingFromJump_ = false;
    m_GroundCheckDistance = vy >= 0 && risingFromJump_ ? kRisingProbe : m_OrigGroundCheckDistance;
}

bool ThirdPersonCharacter::SomethingOverhead() const {
    if (!m_Capsule || !m_Rigidbody) return false;
    const float r = m_Capsule->radius * kHalf;
    engine::physics::QueryFilter solidOnly;
    solidOnly.triggers = false;
    const float length = m_CapsuleHeight - r;
    if (!(length > 0)) return false;
    return engine::physics::PhysicsWorld::Of(sceneObject())
        .CastSphereFirst(m_Rigidbody->Position() + glm::vec3(0, r, 0), r, glm::vec3(0, 1, 0), length, solidOnly)
        .has_value();
}

void ThirdPersonCharacter::ScaleCapsuleForCrouching(bool crouch) {
    if (!m_Capsule) return;
    if (m_IsGrounded && crouch) {
        if (m_Crouching) return;
        m_Capsule->SetHeight(m_Capsule->height / 2.0f);
        m_Capsule->SetCentre(m_Capsule->centre / 2.0f);
        m_Crouching = true;
        return;
    }
    if (SomethingOverhead()) {
        m_Crouching = true;
        return;
    }
    if (m_Capsule->height != m_CapsuleHeight) m_Capsule->SetHeight(m_CapsuleHeight);
    if (m_Capsule->centre != m_CapsuleCenter) m_Capsule->SetCentre(m_CapsuleCenter);
    m_Crouching = false;
}

void ThirdPersonCharacter::PreventStandingInLowHeadroom() {
    if (!m_Crouching && SomethingOverhead()) m_Crouching = true;
}

void ThirdPersonCharacter::UpdateAnimator(const glm::vec3& move) {
    if (!m_Animator) return;
    engine::animation::Performer& anim = *m_Animator;
    const float dt = engine::FrameClock::FrameSeconds();
    anim.SetNumber("Forward", m_ForwardAmount, 0.1f, dt);
    anim.SetNumber("Turn", m_TurnAmount, 0.1f, dt);
    anim.SetFlag("Crouch", m_Crouching);
    anim.SetFlag("OnGround", m_IsGrounded);
    if (!m_IsGrounded && m_Rigidbody) anim.SetNumber("Jump", m_Rigidbody->Velocity().y);

    // Which leg leads when a jump starts from a run, from where the run cycle is.
    const float cycle = anim.NormalisedTime(0) + m_RunCycleLegOffset;
    const float runCycle = cycle - std::floor(cycle);
    const float jumpLeg = (runCycle < kHalf ? 1.0f : -1.0f) * m_ForwardAmount;
    if (m_IsGrounded) anim.SetNumber("JumpLeg", jumpLeg);

    anim.pace = m_IsGrounded && glm::length(move) > 0 ? m_AnimSpeedMultiplier : 1.0f;
}

void ThirdPersonCharacter::SetRootMotion(bool on) {
    if (m_Animator) m_Animator->moveWithRoot = on;
}

}  // namespace Tovak::Quadrel
