#pragma once
// The player character's basketball: a throwing stance with its own view and a frozen body.
// Pressing the secondary pointer button holds a ball at `ballPos` (the same ball each time)
// while the power pulses between 0 and 1; releasing throws it along the aim of the main
// camera's first child, as fast as the power at that moment allows.
//
// `controller` and `character` are the character's parts that walking needs; they are
// switched off here and on again when the mode is left.

#include "engine/animation/Performer.h"
#include "engine/camera/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/Body.h"

namespace Tovak::Quadrel {

class BasketBallMode : public engine::Component {
public:
    engine::Ref<engine::physics::Body> ball;  // a template
    engine::Ref<engine::Transform> ballPos;
    float shootPower = 10;
    float gaugeSpeed = 2;  // radians per second
    bool allowShoot = false;
    engine::Ref<engine::Component> controller;
    engine::Ref<engine::Component> character;
    engine::Ref<engine::animation::Performer> anim;
    engine::Ref<engine::camera::Camera> cam;
    engine::Ref<engine::physics::Body> currentBall;
    engine::Ref<engine::physics::Body> rb;
    float powerWave = 1;
    bool waitToShoot = false;

    void EnterBasketMode(bool active);
    void SpawnBall();
    void LaunchBall();
    void ResetBallPosition();
    void LockRigidbody(bool locked);

protected:
    void OnCreated() override;
    void OnFrame() override;

private:
    glm::vec3 ThrowDirection();
    glm::vec3 HoldPosition() const;
};
ENGINE_COMPONENT(BasketBallMode, ball, ballPos, shootPower, gaugeSpeed, allowShoot, controller, character, anim);

}  // namespace Tovak::Quadrel
