#pragma once
// A player character built in code, the way the school's avatar is put together: a capsule
// body carrying the motor and the input component, and below it an animated model (a small
// humanoid skeleton whose clips carry root motion) with its Performer and AnimatorHelper.
// The floor and what stands on it are real physics hulls.

#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/animation/ChoreographyBuilder.h"
#include "engine/animation/Performer.h"
#include "engine/animation/SkinPose.h"
#include "engine/camera/Camera.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/physics/Body.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Shapes.h"
#include "tests/support/Harness.h"
#include "world/AnimatorHelper.h"
#include "world/ThirdPersonCharacter.h"
#include "world/ThirdPersonUserControl.h"

namespace Tovak::Quadrel::test {

namespace anim = engine::animation;
namespace phys = engine::physics;

// Root-motion speeds of the clips, metres per second along the model's forward.
inline constexpr float kWalkSpeed = 1.5f;
inline constexpr float kRunSpeed = 3.5f;
inline constexpr float kCrouchWalkSpeed = 1.0f;
inline constexpr float kCapsuleHeight = 1.8f;
inline constexpr float kCapsuleRadius = 0.3f;
// The capsule's bottom sits this far above the object's origin, so standing on a floor the
// origin is a little under it and the ground probe (0.1 from 0.1 above the origin) reaches
// the floor with room to spare instead of just touching it.
inline constexpr float kFootSink = 0.05f;

enum Joints { kHips, kSpine, kRightUpperArm, kRightForearm, kRightHand, kJointCount };

inline anim::SkeletonPtr MakeHumanoid() {
    auto s = std::make_shared<anim::Skeleton>();
    auto joint = [&](const char* name, int parent, glm::vec3 at) {
        anim::Joint j;
        j.name = name;
        j.parent = parent;
        j.position = at;
        s->joints.push_back(j);
    };
    joint("Hips", -1, {0, 1.0f, 0});
    joint("Spine", kHips, {0, 0.4f, 0});
    joint("RightUpperArm", kSpine, {0.2f, 0.1f, 0});
    joint("RightForearm", kRightUpperArm, {0.3f, 0, 0});
    joint("RightHand", kRightForearm, {0.3f, 0, 0});
    s->root = kHips;
    return s;
}

// A one-second loop in which the hips move `forward` metres along +z at `height`.
inline anim::ClipPtr HipsClip(std::string name, float height, float forward) {
    auto c = std::make_shared<anim::Clip>();
    c->name = std::move(name);
    c->duration = 1;
    anim::Curve curve;
    curve.joint = kHips;
    curve.channel = anim::Channel::Position;
    curve.times = {0, 1};
    curve.values = {{0, height, 0, 0}, {0, height, forward, 0}};
    c->curves.push_back(curve);
    return c;
}

inline anim::ChoreographyPtr MakeCharacterChoreography() {
    anim::ChoreographyBuilder b;
    b.Number("Forward").Number("Turn").Number("Jump").Number("JumpLeg").Flag("Crouch").Flag("OnGround", true);
    b.AddLayer("Base");
    b.AddLine("Grounded", "Forward",
              {{HipsClip("idle", 1.0f, 0), {0, 0}}, {HipsClip("walk", 1.0f, kWalkSpeed), {0.5f, 0}},
               {HipsClip("run", 1.0f, kRunSpeed), {1, 0}}});
    b.AddLine("Crouching", "Forward",
              {{HipsClip("crouch", 0.6f, 0), {0, 0}}, {HipsClip("crouch walk", 0.6f, kCrouchWalkSpeed), {1, 0}}});
    b.AddState("Airborne", HipsClip("jump", 1.0f, 0));
    b.AddTransition("Grounded", "Airborne").When("OnGround", anim::Check::IsFalse).Blend(0.1f);
    b.AddTransition("Crouching", "Airborne").When("OnGround", anim::Check::IsFalse).Blend(0.1f);
    b.AddTransition("Airborne", "Grounded").When("OnGround", anim::Check::IsTrue).Blend(0.1f);
    b.AddTransition("Grounded", "Crouching").When("Crouch", anim::Check::IsTrue).Blend(0.1f);
    b.AddTransition("Crouching", "Grounded").When("Crouch", anim::Check::IsFalse).Blend(0.1f);
    auto made = b.Build();
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
    return made.ok() ? made.value() : nullptr;
}

struct Rig {
    engine::Ref<engine::SceneObject> player, model;
    phys::Body* body = nullptr;
    phys::CapsuleHull* capsule = nullptr;
    ThirdPersonCharacter* motor = nullptr;
    ThirdPersonUserControl* control = nullptr;
    anim::Performer* performer = nullptr;
    anim::SkinPose* skin = nullptr;
    AnimatorHelper* helper = nullptr;

    glm::vec3 Position() const { return player->transform().Position(); }
    float Height() const { return Position().y; }
    // Where the right hand is, in the world.
    glm::vec3 HandPosition() const {
        const glm::vec3 inModel(skin->palette.at(kRightHand)[3]);
        return model->transform().PointToWorld(inModel);
    }
};

class CharacterTest : public engine::test::EngineTest {
protected:
    CharacterTest() : device(std::make_shared<engine::input::ScriptedDevice>()) {
        engine::input::Input::UseDevice(device);
    }

    phys::BoxHull& Block(const std::string& name, glm::vec3 centre, glm::vec3 size) {
        engine::Ref<engine::SceneObject> o = engine::SceneObject::Create(name);
        o->transform().SetPosition(centre);
        phys::BoxHull& box = o->Add<phys::BoxHull>();
        box.SetSize(size);
        return box;
    }
    // A wide floor with its top at y = 0.
    void Floor() { Block("floor", {0, -0.5f, 0}, {60, 1, 60}); }

    Rig MakeCharacter(glm::vec3 at = {0, 0, 0}, bool withInput = true) {
        Rig r;
        r.player = engine::SceneObject::Create("player");
        r.player->transform().SetPosition(at);
        r.capsule = &r.player->Add<phys::CapsuleHull>();
        r.capsule->SetRadius(kCapsuleRadius);
        r.capsule->SetHeight(kCapsuleHeight);
        r.capsule->SetCentre({0, kCapsuleHeight / 2 + kFootSink, 0});
        r.body = &r.player->Add<phys::Body>();
        r.body->SetMass(40);
        // Without friction the feet slide where root motion asks and a wall does not hold
        // the body up.
        r.body->SetSurface(0, 0);
        r.motor = &r.player->Add<ThirdPersonCharacter>();
        if (withInput) r.control = &r.player->Add<ThirdPersonUserControl>();
        r.model = engine::SceneObject::Create("model", &r.player->transform());
        r.skin = &r.model->Add<anim::SkinPose>();
        r.skin->skeleton = MakeHumanoid();
        r.performer = &r.model->Add<anim::Performer>();
        r.performer->choreography = MakeCharacterChoreography();
        r.helper = &r.model->Add<AnimatorHelper>();
        return r;
    }

    engine::camera::Camera& MainCamera(glm::vec3 at, float yawDegrees, float pitchDegrees = 20) {
        engine::Ref<engine::SceneObject> o = engine::SceneObject::Create("main camera");
        o->SetTag("MainCamera");
        o->transform().SetPosition(at);
        o->transform().SetRotation(engine::Transform::FromEuler({pitchDegrees, yawDegrees, 0}));
        return o->Add<engine::camera::Camera>();
    }

    std::shared_ptr<engine::input::ScriptedDevice> device;
};

}  // namespace Tovak::Quadrel::test
