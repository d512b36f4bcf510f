#include <glm/gtc/quaternion.hpp>

#include "engine/core/ComponentType.h"
#include "engine/core/Engine.h"

#include "tests/engine/physics/PhysicsTestSupport.h"

namespace engine::physics::test {
namespace {

TEST_F(PhysicsTest, ABodyFallsUnderGravityAndComesToRestOnTheFloor) {
    Floor();
    Body& box = Moving("box", {0, 5, 0});
    StepSeconds(0.5f);
    // Free fall: y = 5 - g t² / 2 while in the air.
    EXPECT_NEAR(box.transform().Position().y, 5 - 0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_LT(box.Velocity().y, -4.0f);
    StepSeconds(4.0f);
    EXPECT_NEAR(box.transform().Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(glm::length(box.Velocity()), 0.0f, 0.05f);
    EXPECT_TRUE(box.IsSleeping());
    box.Push({0, 5, 0}, PushKind::VelocityChange);
    EXPECT_FALSE(box.IsSleeping());
    EXPECT_NEAR(box.Velocity().y, 5.0f, 1e-4f);
}

TEST_F(PhysicsTest, GravityCanBeSwitchedOffPerBodyAndChangedPerWorld) {
    Body& floating = Moving("floating", {0, 5, 0});
    floating.SetFallsWithGravity(false);
    Body& falling = Moving("falling", {5, 5, 0});
    StepSeconds(1.0f);
    EXPECT_NEAR(floating.transform().Position().y, 5.0f, 1e-4f);
    EXPECT_LT(falling.transform().Position().y, 0.5f);
    PhysicsWorld::Of(falling.sceneObject()).SetGravity({0, 0, 0});
    const float y = falling.transform().Position().y, vy = falling.Velocity().y;
    StepSeconds(0.5f);
    EXPECT_NEAR(falling.Velocity().y, vy, 1e-3f);
    EXPECT_NEAR(falling.transform().Position().y, y + vy * 0.5f, 1e-2f);
}

TEST_F(PhysicsTest, PushesFollowTheirKinds) {
    PhysicsWorld::Shared().SetGravity({0, 0, 0});
    struct Case {
        PushKind kind;
        float mass;
        float expectedSpeed;  // after one 0.02 s step, from a push of 10 along x
    };
    const Case cases[] = {
        {PushKind::Force, 2, 10.0f / 2 * 0.02f},
        {PushKind::Acceleration, 2, 10.0f * 0.02f},
        {PushKind::Impulse, 2, 10.0f / 2},
        {PushKind::VelocityChange, 2, 10.0f},
    };
    for (const Case& c : cases) {
        Body& b = Moving("b", {0, 0, 0});
        b.SetMass(c.mass);
        b.Push({10, 0, 0}, c.kind);
        Step();
        EXPECT_NEAR(b.Velocity().x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.kind);
        Step();  // a force lasts one step; an impulse is not given again
        EXPECT_NEAR(b.Velocity().x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.kind);
        DestroyNow(b.sceneObject());
    }
}

// A kinematic paddle sweeps along x at 2 m/s through where a dynamic box stands.
class Paddle : public Component {
public:
    Body* body = nullptr;
protected:
    void OnPhysicsStep() override {
        const glm::vec3 p = body->Position() + glm::vec3(2.0f * 0.02f, 0, 0);
        body->MoveTo(p, glm::quat(1, 0, 0, 0));
    }
};

TEST_F(PhysicsTest, AKinematicBodyPushesADynamicOneAndIsNotPushedBack) {
    Floor();
    Body& box = Moving("box", {0, 0.5f, 0});
    BoxHull* paddleHull = nullptr;
    Body& paddle = Moving("paddle", {-2, 0.5f, 0}, &paddleHull);
    paddleHull->SetSize({0.5f, 1, 4});
    paddle.SetMotion(Motion::Kinematic);
    paddle.sceneObject().Add<Paddle>().body = &paddle;
    StepSeconds(0.5f);
    EXPECT_NEAR(box.transform().Position().x, 0.0f, 1e-3f);  // not reached yet
    StepSeconds(2.0f);
    // The paddle went where it was told, 2 m/s for 2.5 s, and the box went ahead of it.
    EXPECT_NEAR(paddle.transform().Position().x, -2 + 2 * 2.5f, 0.05f);
    EXPECT_NEAR(paddle.transform().Position().y, 0.5f, 1e-4f);
    EXPECT_GT(box.transform().Position().x, paddle.transform().Position().x + 0.7f);
    EXPECT_NEAR(paddle.Velocity().x, 2.0f, 0.05f);
}

TEST_F(PhysicsTest, SettingTheTransformPutsADynamicBodyThereAndKeepsItsVelocity) {
    PhysicsWorld::Shared().SetGravity({0, 0, 0});
    Body& b = Moving("b", {0, 0, 0});
    b.SetVelocity({1, 0, 0});
    Step();
    b.transform().SetPosition({10, 0, 0});
    EXPECT_NEAR(PhysicsWorld::Shared().CastRayFirst({10, 5, 0}, {0, -1, 0}, 10)->point.y, 0.5f, 1e-3f);
    Step();
    EXPECT_NEAR(b.transform().Position().x, 10.02f, 1e-3f);
    EXPECT_NEAR(b.Velocity().x, 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, FrozenAxesKeepTheirPositionAndRotation) {
    Floor();
    Body& b = Moving("b", {0, 3, 0});
    b.SetLockPosition({true, false, true});
    b.SetLockRotation(AxisLock::All());
    b.Push({5, 0, -3}, PushKind::VelocityChange);
    b.PushAt({0, 0, 4}, {0.5f, 3.5f, 0}, PushKind::Impulse);
    b.Twist({1, 2, 3}, PushKind::VelocityChange);
    StepSeconds(2.0f);
    const glm::vec3 p = b.transform().Position();
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    EXPECT_NEAR(p.y, 0.5f, 0.05f);  // the free axis still fell
    const glm::quat q = b.transform().Rotation();
    EXPECT_NEAR(std::abs(q.w), 1.0f, 1e-5f);

    // Unlocked again, the same push moves and turns it.
    b.SetLockPosition(AxisLock::None());
    b.SetLockRotation({false, true, false});
    b.Push({2, 0, 0}, PushKind::VelocityChange);
    b.Twist({3, 3, 0}, PushKind::VelocityChange);
    StepSeconds(0.1f);
    EXPECT_GT(b.transform().Position().x, 0.05f);
    EXPECT_NEAR(b.Spin().y, 0.0f, 1e-5f);
}

TEST_F(PhysicsTest, ACapsuleResizedAtRunTimeChangesWhatItFillsAndStillStands) {
    Floor();
    CapsuleHull* capsule = nullptr;
    Body& body = Moving<CapsuleHull>("character", {0, 0, 0}, &capsule);
    capsule->SetHeight(1.8f);
    capsule->SetRadius(0.3f);
    capsule->SetCentre({0, 0.9f, 0});
    body.SetLockRotation(AxisLock::All());
    StepSeconds(1.0f);
    EXPECT_NEAR(body.transform().Position().y, 0.0f, 0.05f);
    PhysicsWorld& world = PhysicsWorld::Shared();
    const QueryFilter solids{.layers = 0xFFFFFFFFu, .triggers = false};
    EXPECT_NEAR(world.CastRayFirst({0, 5, 0}, {0, -1, 0}, 10, solids)->point.y, 1.8f, 0.02f);
    ASSERT_EQ(world.SphereTest({0, 1.6f, 0}, 0.1f).size(), 1u);

    // Crouching halves the height and the centre.
    capsule->SetHeight(0.9f);
    capsule->SetCentre({0, 0.45f, 0});
    EXPECT_NEAR(world.CastRayFirst({0, 5, 0}, {0, -1, 0}, 10, solids)->point.y, 0.9f, 0.02f);
    EXPECT_TRUE(world.SphereTest({0, 1.6f, 0}, 0.1f).empty());
    StepSeconds(1.0f);
    EXPECT_NEAR(body.transform().Position().y, 0.0f, 0.05f);  // neither sank nor jumped

    // Standing up again under a low bar: the upward probe of a crouched character hits it.
    // The probe starts inside the character's own capsule, which it does not find.
    EXPECT_FALSE(world.CastSphereFirst({0, 0.15f, 0}, 0.15f, {0, 1, 0}, 1.8f - 0.15f, solids).has_value());
    Static("bar", {0, 1.5f, 0}).SetSize({2, 0.2f, 2});
    auto overhead = world.CastSphereFirst({0, 0.15f, 0}, 0.15f, {0, 1, 0}, 1.8f - 0.15f, solids);
    ASSERT_TRUE(overhead);
    EXPECT_EQ(overhead->hull->sceneObject().name(), "bar");
    EXPECT_NEAR(overhead->distance, 1.4f - 0.15f - 0.15f, 0.02f);
}

TEST_F(PhysicsTest, SmoothDrawingShowsPosesBetweenSteps) {
    PhysicsWorld::Shared().SetGravity({0, 0, 0});
    Body& b = Moving("b", {0, 0, 0});
    b.smoothDrawing = true;
    b.SetVelocity({1, 0, 0});
    Step(0.02f);  // one step: from 0 to 0.02
    Step(0.01f);  // no step, half way between the last two
    EXPECT_NEAR(b.transform().Position().x, 0.01f, 1e-4f);
    EXPECT_NEAR(b.Position().x, 0.02f, 1e-5f);
    Step(0.01f);  // a step, then nothing in between
    EXPECT_NEAR(b.Position().x, 0.04f, 1e-5f);
    EXPECT_NEAR(b.transform().Position().x, 0.02f, 1e-4f);
}

}  // namespace
}  // namespace engine::physics::test

namespace engine::physics::test {
namespace {

// Scene files make components by their registered names and set their fields by name.
TEST_F(PhysicsTest, HullsAndBodiesAreRegisteredWithTheirSettingsAsFields) {
    for (const char* name : {"BoxHull", "SphereHull", "CapsuleHull", "ConvexHull", "MeshHull", "Body"})
        ASSERT_NE(ComponentType::Find(name), nullptr) << name;
    const ComponentType& capsule = *ComponentType::Find("CapsuleHull");
    auto made = capsule.Create();
    ASSERT_TRUE(made);
    *capsule.FieldOf<float>(*made, "height") = 3.0f;
    *capsule.FieldOf<glm::vec3>(*made, "centre") = {0, 1.5f, 0};
    EXPECT_EQ(static_cast<CapsuleHull&>(*made).height, 3.0f);
    const ComponentType& body = *ComponentType::Find("Body");
    for (const char* field : {"mass", "motion", "fallsWithGravity", "lockPosition", "lockRotation", "sweepFast", "smoothDrawing"})
        EXPECT_NE(body.FindField(field), nullptr) << field;
}

// Fields set before the object becomes active are what the hull and body start with.
TEST_F(PhysicsTest, FieldsSetBeforeTheObjectIsActiveAreTheStartingSettings) {
    Floor();
    Ref<SceneObject> o = SceneObject::Create("crate");
    o->Activate(false);
    o->transform().SetPosition({0, 3, 0});
    o->Add<BoxHull>().size = {2, 2, 2};
    Body& b = o->Add<Body>();
    b.mass = 5;
    b.lockRotation = AxisLock::All();
    o->Activate(true);
    StepSeconds(2.0f);
    EXPECT_NEAR(o->transform().Position().y, 1.0f, 0.05f);
    b.Push({0, 10, 0}, PushKind::Impulse);
    EXPECT_NEAR(b.Velocity().y, 2.0f, 1e-3f);
}

// The same steps from the same start end in the same place, to the last bit.
TEST_F(PhysicsTest, StepsAreRepeatable) {
    auto run = [&] {
        Engine::Reset();  // a fresh shared world too
        Floor();
        std::vector<Body*> bodies;
        for (int i = 0; i < 20; ++i) {
            Body& b = Moving("b", {0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i), 0.1f * static_cast<float>(i % 2)});
            b.transform().SetEulerAngles({0, 10.0f * static_cast<float>(i), 0});
            bodies.push_back(&b);
        }
        StepSeconds(3.0f);
        std::vector<glm::vec3> out;
        for (Body* b : bodies) out.push_back(b->transform().Position());
        return out;
    };
    const auto first = run();
    const auto second = run();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << i;
}

// A kinematic body held under a moving parent (an arrow on the bow) goes where the parent
// takes it, and pushes what it meets on the way.
TEST_F(PhysicsTest, AKinematicBodyFollowsAParentMovedByCode) {
    PhysicsWorld::Shared().SetGravity({0, 0, 0});
    Ref<SceneObject> hand = SceneObject::Create("hand");
    Body& held = Moving("held", {0, 0, 0});
    held.SetMotion(Motion::Kinematic);
    held.transform().SetParent(&hand->transform(), false);
    held.transform().SetLocalPosition({0, 0, 1});
    Body& ball = Moving<SphereHull>("ball", {3, 0, 1});
    for (int i = 0; i < 100; ++i) {
        hand->transform().SetPosition({0.04f * static_cast<float>(i), 0, 0});
        Step();
    }
    EXPECT_NEAR(held.Position().x, 0.04f * 99, 1e-4f);
    EXPECT_NEAR(held.Position().z, 1.0f, 1e-4f);
    EXPECT_GT(ball.transform().Position().x, 4.0f);
}

}  // namespace
}  // namespace engine::physics::test

namespace engine::physics::test {
namespace {

TEST_F(PhysicsTest, HullsAndBodiesSwitchedOffAndOn) {
    BoxHull& floor = Floor();
    Body& box = Moving("box", {0, 0.5f, 0});
    StepSeconds(0.5f);
    EXPECT_NEAR(box.transform().Position().y, 0.5f, 0.02f);
    // Without its body the box's hull is static: it stays, and a ray still finds it.
    box.SetEnabled(false);
    floor.SetEnabled(false);
    StepSeconds(0.5f);
    EXPECT_NEAR(box.transform().Position().y, 0.5f, 1e-4f);
    ASSERT_TRUE(PhysicsWorld::Shared().CastRayFirst({0, 5, 0}, {0, -1, 0}, 10));
    EXPECT_EQ(PhysicsWorld::Shared().CastRayFirst({0, 5, 0}, {0, -1, 0}, 10)->hull->sceneObject().name(), "box");
    // With its body back and no floor it falls.
    box.SetEnabled(true);
    StepSeconds(0.5f);
    EXPECT_LT(box.transform().Position().y, -0.5f);
    floor.SetEnabled(true);
    EXPECT_EQ(PhysicsWorld::Shared().HullCount(), 2u);
    EXPECT_EQ(PhysicsWorld::Shared().BodyCount(), 1u);
}

TEST_F(PhysicsTest, AMeshHullIsRefusedByADynamicBodyButServesAKinematicOne) {
    MeshHull* mesh = nullptr;
    Body& b = Moving<MeshHull>("ramp", {0, 0, 0}, &mesh);
    mesh->SetTriangles({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 2, 1, 0, 3, 2});
    EXPECT_TRUE(Logged(LogLevel::Warning, "mesh hull cannot be part of a dynamic body"));
    EXPECT_FALSE(PhysicsWorld::Shared().CastRayFirst({0, 5, 0}, {0, -1, 0}, 10));
    b.SetMotion(Motion::Kinematic);
    EXPECT_TRUE(PhysicsWorld::Shared().CastRayFirst({0, 5, 0}, {0, -1, 0}, 10));
}

}  // namespace
}  // namespace engine::physics::test
