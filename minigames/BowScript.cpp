/*
 * Carries an arrow from template to flight in three steps. Prepare copies it, fixes it to the nock
 * and makes it kinematic; Shoot only starts the launch clip; LaunchArrow, called from that clip's
 * event, frees the arrow and gives it speed. Aim is worked out anew at launch, so it follows the
 * camera until the arrow leaves.
 */
#include "minigames/BowScript.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace Tovak::Quadrel {

engine::Event<> BowScript::OnArrowLoosed;

void FaceAlong(engine::Transform& t, const glm::vec3& direction) {
    const float length = glm::length(direction);
    // Written as a negated test so that a NaN length is turned away along with a near-zero one.
    if (!(length > 1e-6f)) return;
    const glm::vec3 d = direction / length;
    // A look rotation needs an up that is not parallel to the direction: (0, 5, 0) becomes (0, 1,
    // 0), so z serves as up instead of y.
    const glm::vec3 up = std::abs(d.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    t.SetRotation(glm::quatLookAtLH(d, up));
}

void BowScript::OnCreated() { SetUp(); }

// Again on the first frame: the bow's animated part may be added after the bow itself.
void BowScript::OnFirstFrame() { SetUp(); }

void BowScript::SetUp() {
    if (!anim) anim = sceneObject().FindBelow<engine::animation::Performer>(true);
    player = &transform().Root();
    if (!cam) cam = engine::camera::Camera::Primary();
}

glm::vec3 BowScript::DefineForward() {
    if (!cam) cam = engine::camera::Camera::Primary();
    if (!cam) {
        engine::Log::Warning("The bow finds no main camera to aim with", this);
        return transform().Forward();
    }
    const engine::Transform& eye = cam->transform();
    const glm::vec3 from = eye.Position();
    const glm::vec3 forward = eye.Forward();
    const auto hit = engine::physics::PhysicsWorld::Of(sceneObject()).CastRayFirst(from, forward, kAimReach, {target, true});
    // The bow sits away from the camera, so it aims at the point the camera sees, not along the
    // same direction. With nothing hit within kAimReach, that point lies shootStrength units
    // ahead, 20 by default.
    const glm::vec3 aim = hit ? hit->point : from + forward * shootStrength;
    const glm::vec3 towards = aim - transform().Position();
    const float length = glm::length(towards);
    // An aim point right on the bow gives no direction, so the camera's forward stands in.
    return length > 1e-6f ? towards / length : forward;
}

void BowScript::Play(const std::string& state) {
    if (!anim) SetUp();
    if (!anim) return;
    if (!anim->JumpTo(state)) engine::Log::Warning("The bow has no clip named \"" + state + "\"", this);
}

void BowScript::Prepare() {
    if (!arrowPrefabs) {
        engine::Log::Warning("The bow has no arrow template", this);
        return;
    }
    engine::Transform& nock = arrowParent ? *arrowParent : transform();
    engine::SceneObject& arrow = engine::Copy(*arrowPrefabs, nock.Position(), glm::quat(1, 0, 0, 0));
    FaceAlong(arrow.transform(), DefineForward());
    arrow.transform().SetParent(&nock, true);
    arrow.transform().SetLocalPosition(glm::vec3(0.0f));
    arrow.transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
    Play(bowRecoilAnim);
    currentArrow = arrow.Find<engine::physics::Body>();
    // Kinematic until launch, so physics does not pull the nocked arrow off the bow.
    if (currentArrow) currentArrow->SetMotion(engine::physics::Motion::Kinematic);
    else engine::Log::Warning("The arrow template has no body", this);
}

void BowScript::Shoot() { Play(launchAnim); }

void BowScript::LaunchArrow() {
    if (!currentArrow) return;
    engine::physics::Body& arrow = *currentArrow;
    arrow.transform().SetParent(nullptr, true);
    arrow.SetMotion(engine::physics::Motion::Dynamic);
    arrow.SetVelocity(DefineForward() * shootStrength);
    // Emptied before the event goes out, so a repeated launch event finds no arrow and is not
    // counted again.
    currentArrow.Reset();
    OnArrowLoosed();
}

}  // namespace Tovak::Quadrel
