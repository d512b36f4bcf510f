/*
 * Runs the throwing stance, in which one ball is held, launched and taken back for the next throw.
 * A press goes to SpawnBall, which makes the ball or fetches it and raises waitToShoot; a release
 * goes to LaunchBall, which lowers it. While that flag is up the power pulses, and BasketBallRound
 * watches the same flag to start its round.
 */
#include "minigames/BasketBallMode.h"

#include <cmath>

#include "engine/core/FrameClock.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "world/CameraManager.h"

namespace Tovak::Quadrel {

namespace {
constexpr int kSecondaryButton = 1;
}

void BasketBallMode::OnCreated() {
    if (!anim) anim = sceneObject().FindBelow<engine::animation::Performer>(true);
    if (!rb) rb = sceneObject().Find<engine::physics::Body>();
    if (!cam) cam = engine::camera::Camera::Primary();
}

void BasketBallMode::EnterBasketMode(bool active) {
    if (controller) controller->SetEnabled(!active);
    if (character) character->SetEnabled(!active);
    if (active && anim) {
        anim->SetNumber("Forward", 0);
        anim->SetNumber("Turn", 0);
    }
    if (CameraManager* cameras = CameraManager::Instance()) cameras->SwitchBasketBallCam(active);
    LockRigidbody(active);
    // Resetting the reference makes the next SpawnBall copy the template afresh, and clearing
    // waitToShoot stops the power pulse.
    if (!active && currentBall) {
        engine::Destroy(currentBall->sceneObject());
        currentBall.Reset();
        waitToShoot = false;
    }
}

void BasketBallMode::LockRigidbody(bool locked) {
    if (!rb) return;
    rb->SetLockPosition(locked ? engine::physics::AxisLock::All() : engine::physics::AxisLock::None());
    // Rotation stays locked in both cases, so leaving the mode frees the body to move but not to
    // tip over.
    rb->SetLockRotation(engine::physics::AxisLock::All());
}

glm::vec3 BasketBallMode::HoldPosition() const { return ballPos ? ballPos->Position() : transform().Position(); }

void BasketBallMode::SpawnBall() {
    if (!currentBall) {
        if (!ball) {
            engine::Log::Warning("Basketball mode has no ball template", this);
            return;
        }
        engine::SceneObject& made = engine::Copy(ball->sceneObject(), HoldPosition(), glm::quat(1, 0, 0, 0));
        currentBall = made.Find<engine::physics::Body>();
        if (!currentBall) return;
    } else {
        currentBall->transform().SetPosition(HoldPosition());
    }
    // Kinematic with no velocity, the ball neither falls nor keeps the speed of its last throw
    // while it is held.
    currentBall->SetMotion(engine::physics::Motion::Kinematic);
    currentBall->SetVelocity(glm::vec3(0.0f));
    waitToShoot = true;
}

glm::vec3 BasketBallMode::ThrowDirection() {
    if (!cam) cam = engine::camera::Camera::Primary();
    if (!cam) return transform().Forward();
    // The aim is the camera's first child if it has one, then the camera itself; without a camera
    // the character's own forward is used.
    engine::Transform* aim = cam->transform().ChildCount() > 0 ? cam->transform().Child(0) : nullptr;
    return aim ? aim->Forward() : cam->transform().Forward();
}

void BasketBallMode::LaunchBall() {
    if (!currentBall) return;
    const glm::vec3 d = ThrowDirection();
    currentBall->SetMotion(engine::physics::Motion::Dynamic);
    // With shootPower 10, a powerWave of 0.5 gives a speed of 5 and the peak of 1 gives 10.
    currentBall->SetVelocity(d * powerWave * shootPower);
    waitToShoot = false;
}

void BasketBallMode::ResetBallPosition() {
    if (!currentBall) return;
    currentBall->SetMotion(engine::physics::Motion::Kinematic);
    currentBall->SetVelocity(glm::vec3(0.0f));
    currentBall->transform().SetPosition(HoldPosition());
}

void BasketBallMode::OnFrame() {
    if (!allowShoot) return;
    using engine::input::Input;
    if (Input::MousePressed(kSecondaryButton)) SpawnBall();
    if (Input::MouseReleased(kSecondaryButton)) LaunchBall();
    // Computed after the input, so a throw uses the power of the frame before. At gaugeSpeed 2 a
    // full swing from 0 to 1 and back takes about 3.14 seconds.
    powerWave = waitToShoot ? 0.5f + 0.5f * std::sin(engine::FrameClock::Now() * gaugeSpeed) : 1.0f;
}

}  // namespace Tovak::Quadrel
