/*
 * Scenes loaded with local physics get a physics world each, and these tests check that bodies,
 * queries and stepping keep those worlds apart. The fixture registers two scenes, loads both next
 * to the active one, and fills them by making boxes and moving them over. Tests then step time and
 * look at where boxes end up and which world claims them.
 */
#include <gmock/gmock.h>

#include "engine/core/Scenes.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace engine::physics::test {
namespace {

// Two sub-scenes side by side, each with its own world: "Floored" has a floor, "Open" none.
class Worlds : public PhysicsTest {
protected:
    Scene* floored = nullptr;
    Scene* open = nullptr;
    void SetUp() override {
        // The scene is registered with its folder but loaded by its last name alone, and the
        // registered function fills it.
        Scenes::Register("Scenes/Floored", [this](Scene&) { Floor(); });
        Scenes::Register("Scenes/Open", [](Scene&) {});
        floored = Scenes::Load("Floored", LoadMode::Additive, ScenePhysics::Local);
        open = Scenes::Load("Open", LoadMode::Additive, ScenePhysics::Local);
        ASSERT_TRUE(floored && open);
    }
    // The box is made first and changes scene afterwards, so the tests that use this also go
    // through the move of a body between worlds.
    Body& BoxIn(Scene& scene, const char* name, glm::vec3 at) {
        Body& b = Moving(name, at);
        Scenes::Move(b.sceneObject(), scene);
        return b;
    }
};

TEST_F(Worlds, ScenesLoadedWithLocalPhysicsHaveWorldsThatDoNotMeet) {
    EXPECT_NE(&PhysicsWorld::Of(*floored), &PhysicsWorld::Of(*open));
    EXPECT_NE(&PhysicsWorld::Of(*floored), &PhysicsWorld::Shared());
    EXPECT_EQ(&PhysicsWorld::Of(Scenes::Active()), &PhysicsWorld::Shared());
    Body& resting = BoxIn(*floored, "resting", {0, 2, 0});
    Body& falling = BoxIn(*open, "falling", {0, 2, 0});  // the same place, the other world
    EXPECT_EQ(resting.world(), &PhysicsWorld::Of(*floored));
    StepSeconds(2.0f);
    EXPECT_NEAR(resting.transform().Position().y, 0.5f, 0.05f);
    // Free fall for two seconds covers about 0.5 * 9.81 * 4 = 19.6, which takes the box from 2 to
    // about -17.6.
    EXPECT_LT(falling.transform().Position().y, -10.0f);
    // Queries see one world each.
    EXPECT_TRUE(PhysicsWorld::Of(*floored).CastRayFirst({0, 5, 0}, {0, -1, 0}, 10));
    EXPECT_FALSE(PhysicsWorld::Of(*open).CastRayFirst({0, 5, 0}, {0, -1, 0}, 10));
    EXPECT_FALSE(PhysicsWorld::Shared().CastRayFirst({0, 5, 0}, {0, -1, 0}, 10));
    // Unloading a scene drops its world after its objects.
    Scenes::Unload(*floored);
    StepSeconds(0.1f);
    // The open world still holds its falling box and goes on stepping without its neighbour.
    EXPECT_EQ(PhysicsWorld::Of(*open).BodyCount(), 1u);
}

TEST_F(Worlds, AnAsynchronousLoadMayAskForAWorldOfItsOwn) {
    auto load = Scenes::LoadAsync("Open", LoadMode::Additive, ScenePhysics::Local);
    // Left without the last argument, the same scene falls back to the shared world.
    auto plain = Scenes::LoadAsync("Open", LoadMode::Additive);
    StepFrames(2);
    ASSERT_TRUE(load->IsDone() && load->scene() && plain->scene());
    EXPECT_TRUE(load->scene()->HasLocalPhysics());
    EXPECT_FALSE(plain->scene()->HasLocalPhysics());
    EXPECT_EQ(&PhysicsWorld::Of(*plain->scene()), &PhysicsWorld::Shared());
}

TEST_F(Worlds, AnObjectMovedToAnotherSceneTakesItsBodyToThatWorld) {
    Body& box = BoxIn(*floored, "box", {0, 2, 0});
    // The drop of 1.5 takes about 0.55 seconds, which leaves time to settle and be quiet for two
    // seconds before 3.5 is up.
    StepSeconds(3.5f);  // settles, then sleeps after two quiet seconds
    ASSERT_NEAR(box.transform().Position().y, 0.5f, 0.05f);
    ASSERT_TRUE(box.IsSleeping());
    // The box is asleep when it moves, so it must also wake in the new world; otherwise it would
    // hang at 0.5 and the fall below would not happen.
    Scenes::Move(box.sceneObject(), *open);
    EXPECT_EQ(box.world(), &PhysicsWorld::Of(*open));
    EXPECT_EQ(PhysicsWorld::Of(*floored).BodyCount(), 0u);
    EXPECT_EQ(PhysicsWorld::Of(*floored).HullCount(), 1u);  // the floor
    auto found = PhysicsWorld::Of(*open).CastRayFirst({0, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->hull->sceneObject().name(), "box");
    StepSeconds(1.0f);
    EXPECT_LT(box.transform().Position().y, -1.0f);  // nothing under it here
    // And back, to the shared world of an ordinary scene.
    Scenes::Move(box.sceneObject(), Scenes::Active());
    EXPECT_EQ(box.world(), &PhysicsWorld::Shared());
}

TEST_F(Worlds, EveryWorldStepsInTheFixedStepsWithTheFixedStep) {
    Body& a = BoxIn(*open, "a", {0, 0, 0});
    // Both boxes start at the origin but in different worlds, so they do not push each other.
    Body& b = Moving("b", {0, 0, 0});
    Step(0.05f);  // two steps of 0.02; the rest waits
    const float expected = -0.5f * 9.81f * 0.04f * 0.04f;
    EXPECT_NEAR(a.transform().Position().y, b.transform().Position().y, 1e-6f);
    EXPECT_NEAR(a.Velocity().y, -9.81f * 0.04f, 1e-4f);
    // The formula is for smooth motion and gives -0.0078. Stepping that updates speed before place
    // gives -9.81 * 0.02 * 0.02 * (1 + 2) = -0.0118, which the tolerance allows.
    EXPECT_NEAR(a.transform().Position().y, expected, 0.01f);
}

}  // namespace
}  // namespace engine::physics::test
