/*
 * Checks which objects hear about trigger overlaps and solid contacts, in what order, and what
 * changes when a handler destroys or disables something during delivery. Each SetUp builds a
 * trigger whose Listener writes into the fixture's list; stepping the world fills that list, and
 * the tests compare it with the exact entries expected. One fixture sends a slow ball through a
 * thick slab, the other a fast arrow at a thin target, where sweeping decides whether the hit is
 * noticed at all.
 */
#include <gmock/gmock.h>

#include "tests/engine/physics/PhysicsTestSupport.h"

namespace engine::physics::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class Events : public PhysicsTest {
protected:
    // Both listeners write here, so the order of entries also shows which object was told first.
    std::vector<std::string> heard;
    // A trigger slab across the x axis at x = 0, and a ball flying through it along x.
    BoxHull* zone = nullptr;
    Body* ball = nullptr;

public:
    // Public because DestroyOnBegan is a free function and cannot reach the protected members.
    SceneObject& ballObject() { return ball->sceneObject(); }
    SceneObject& zoneObject() { return zone->sceneObject(); }
    void Run(float seconds) { StepSeconds(seconds); }

protected:
    void SetUp() override {
        PhysicsWorld::Shared().SetGravity({0, 0, 0});
        zone = &Static("zone", {0, 0, 0});
        zone->SetSize({1, 4, 4});
        zone->SetTrigger(true);
        zone->sceneObject().Add<Listener>().heard = &heard;
        ball = &Moving<SphereHull>("ball", {-3, 0, 0});
        ball->sceneObject().Add<Listener>().heard = &heard;
        ball->SetVelocity({5, 0, 0});
    }
};

TEST_F(Events, TriggersReportEnterStayAndExitToBothObjects) {
    // The slab's near face is at x = -0.5 and the ball's front starts at -2.5, which leaves 2 m to
    // cover at 5 m/s.
    StepSeconds(0.38f);  // the ball's front reaches the zone at 0.4 s
    EXPECT_THAT(heard, IsEmpty());
    StepSeconds(0.04f);
    EXPECT_THAT(heard, ElementsAre("zone began:ball", "ball began:zone"));
    heard.clear();
    // Two steps of 0.02 s, hence two entries for each object.
    StepSeconds(0.04f);
    EXPECT_THAT(heard, ElementsAre("zone continues:ball", "ball continues:zone", "zone continues:ball",
                                   "ball continues:zone"));
    heard.clear();
    // The ball's back clears the far face when its centre is at x = 1, after 4 m or 0.8 s, so the
    // 1.46 s run in total are enough.
    StepSeconds(1.0f);
    EXPECT_THAT(Changes(heard), ElementsAre("zone ended:ball", "ball ended:zone"));
    // A trigger does not stop what passes through it.
    EXPECT_NEAR(ball->Velocity().x, 5.0f, 1e-4f);
}

// The first one told destroys `victim` at once: the other side hears nothing, and nobody
// hears an end.
void DestroyOnBegan(Events& t, std::vector<std::string>& heard, Hull& listenerHull, bool destroyOwn) {
    // Taken before the run, since a plain reference to the destroyed object could not be used
    // afterwards. A Ref tests false once its object is gone.
    Ref<SceneObject> ballObject(t.ballObject()), zoneObject(t.zoneObject());
    listenerHull.sceneObject().Find<Listener>()->onBegan = [&listenerHull, destroyOwn](Hull& other) {
        DestroyNow(destroyOwn ? listenerHull.sceneObject() : other.sceneObject());
    };
    t.Run(1.5f);
    EXPECT_THAT(PhysicsTest::Changes(heard), ElementsAre("zone began:ball"));
    EXPECT_EQ(static_cast<bool>(zoneObject), !destroyOwn);
    EXPECT_EQ(static_cast<bool>(ballObject), destroyOwn);
}

TEST_F(Events, AHandlerMayDestroyTheOtherObject) { DestroyOnBegan(*this, heard, *zone, false); }
TEST_F(Events, AHandlerMayDestroyItsOwnObject) { DestroyOnBegan(*this, heard, *zone, true); }

TEST_F(Events, AHandlerMayDestroyAnObjectAtTheEndOfTheFrame) {
    Ref<SceneObject> ballObject(ball->sceneObject());
    // Unlike DestroyNow, Destroy leaves the ball in place until the frame ends, so the ball still
    // hears its own began. Neither side hears an end.
    zone->sceneObject().Find<Listener>()->onBegan = [](Hull& other) { Destroy(other.sceneObject()); };
    StepSeconds(1.5f);
    EXPECT_THAT(Changes(heard), ElementsAre("zone began:ball", "ball began:zone"));
    EXPECT_FALSE(ballObject);
    EXPECT_EQ(PhysicsWorld::Shared().BodyCount(), 0u);
}

TEST_F(Events, DisabledComponentsHearNothing) {
    // Only the listener is off. The ball's hull still overlaps the zone, so the zone hears both
    // the beginning and the end.
    ball->sceneObject().Find<Listener>()->SetEnabled(false);
    StepSeconds(1.5f);
    EXPECT_THAT(Changes(heard), ElementsAre("zone began:ball", "zone ended:ball"));
}

TEST_F(Events, SwitchingTheHullOffEndsTheOverlapQuietly) {
    zone->sceneObject().Find<Listener>()->onBegan = [&](Hull& other) {
        other.SetEnabled(false);  // the archery target switches an arrow's hull off
    };
    StepSeconds(1.5f);
    EXPECT_THAT(Changes(heard), ElementsAre("zone began:ball", "ball began:zone"));
    EXPECT_EQ(PhysicsWorld::Shared().HullCount(), 1u);
}

TEST_F(Events, SolidsReportContactsBeganAndEnded) {
    PhysicsWorld::Shared().SetGravity({0, -9.81f, 0});
    auto& floor = Floor(-2);
    floor.sceneObject().Add<Listener>().heard = &heard;
    zone->SetEnabled(false);
    ball->SetVelocity({0, 0, 0});
    // The ball's underside starts at y = -0.5, 1.5 m above the floor, and lands after about 0.55
    // s.
    StepSeconds(1.0f);
    EXPECT_THAT(heard, UnorderedElementsAre("floor touched:ball", "ball touched:floor"));
    const Contact& c = ball->sceneObject().Find<Listener>()->lastContact;
    EXPECT_NEAR(c.normal.y, 1.0f, 1e-3f);  // from the floor towards the ball
    // Seen from the ball: the floor's velocity, zero, minus the ball's downward one gives a
    // positive y.
    EXPECT_GT(c.relativeVelocity.y, 0.5f);  // the floor came up at it
    heard.clear();
    // Fast enough that the ball is still rising after 0.5 s, so no second landing adds entries.
    ball->SetVelocity({0, 20, 0});
    StepSeconds(0.5f);
    EXPECT_THAT(heard, UnorderedElementsAre("floor parted:ball", "ball parted:floor"));
}

class Archery : public PhysicsTest {
protected:
    std::vector<std::string> heard;
    Body* Shoot(bool sweepFast) {
        PhysicsWorld::Shared().SetGravity({0, 0, 0});
        BoxHull* arrowHull = nullptr;
        Body& arrow = Moving("arrow", {0, 1, 0}, &arrowHull);
        arrowHull->SetSize({0.02f, 0.02f, 0.6f});
        arrow.SetMass(0.05f);
        arrow.SetSweepFast(sweepFast);
        arrow.SetVelocity({0, 0, 120});  // 2.4 m per step
        return &arrow;
    }
    void SetUp() override {
        auto& target = Static("target", {0, 1, 20.1f});
        target.SetSize({2, 2, 0.05f});
        target.SetTrigger(true);
        auto& listener = target.sceneObject().Add<Listener>();
        listener.heard = &heard;
        // Caught: the arrow stops and stays.
        listener.onBegan = [](Hull& other) {
            if (Body* b = other.body()) {
                other.SetEnabled(false);
                // A kinematic body goes only where it is told, and nothing moves this one
                // afterwards, so its flight ends here.
                b->SetMotion(Motion::Kinematic);
            }
        };
    }
};

TEST_F(Archery, AFastSmallArrowIsCaughtByAThinTrigger) {
    Body* arrow = Shoot(true);
    StepSeconds(0.5f);
    EXPECT_THAT(Changes(heard), ElementsAre("target began:arrow"));
    ASSERT_EQ(arrow->motion, Motion::Kinematic);
    // Stopped where it went in (its middle at the target's face), not a step further on.
    EXPECT_NEAR(arrow->transform().Position().z, 20.1f - 0.025f, 0.05f);
    const float z = arrow->transform().Position().z;
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(arrow->transform().Position().z, z);
}

TEST_F(Archery, AFastArrowNobodyStopsGoesInAndOutAndFliesOn) {
    // Listener tests for an empty function before calling it, so the entries are still written;
    // only the catching is gone.
    SceneObject::FindNamed("target")->Find<Listener>()->onBegan = nullptr;
    Body* arrow = Shoot(true);
    StepSeconds(0.5f);
    EXPECT_THAT(Changes(heard), ElementsAre("target began:arrow", "target ended:arrow"));
    // 0.5 s at 120 m/s is about 60 m, well past the target.
    EXPECT_GT(arrow->transform().Position().z, 50.0f);
    EXPECT_NEAR(arrow->Velocity().z, 120.0f, 1e-3f);
}

TEST_F(Archery, WithoutSweepingTheSameArrowPassesBetweenTwoSteps) {
    // Step 8 puts the arrow's middle at z = 19.2 and its tip at 19.5; step 9 puts the middle at
    // 21.6 and the tail at 21.3. Neither pose touches the target, which fills 20.075 to 20.125.
    Body* arrow = Shoot(false);
    StepSeconds(0.5f);
    EXPECT_THAT(heard, IsEmpty());
    EXPECT_GT(arrow->transform().Position().z, 50.0f);
}

}  // namespace
}  // namespace engine::physics::test
