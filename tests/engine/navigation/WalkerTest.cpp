#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/Transform.h"
#include "engine/navigation/SceneWalking.h"
#include "engine/navigation/WalkMesh.h"
#include "engine/navigation/Walker.h"
#include "tests/engine/navigation/TestFloor.h"
#include "tests/support/Harness.h"

namespace engine::navigation {
namespace {

class Walking : public engine::test::EngineTest {
protected:
    void Install(const WalkGeometry& g, Scene* scene = nullptr) {
        auto mesh = WalkMesh::Bake(g);
        ASSERT_TRUE(mesh.ok()) << mesh.error();
        WalkMesh::Install(scene ? *scene : Scenes::Active(), *mesh);
    }
    Walker& Make(const char* name, glm::vec3 at) {
        Ref<SceneObject> o = SceneObject::Create(name);
        o->transform().SetPosition(at);
        return o->Add<Walker>();
    }
    // Steps until `done` or the time runs out; the seconds it took, or infinity.
    template <class Done>
    float StepUntil(Done done, float limit) {
        for (float t = 0; t < limit; t += engine::test::Harness::kFrame) {
            if (done()) return t;
            Step();
        }
        return done() ? limit : std::numeric_limits<float>::infinity();
    }
};

TEST_F(Walking, AWalkerGoesRoundTheWallToItsGoalAndSaysHowFarItHasLeft) {
    Install(test::FloorWithWall());
    Walker& w = Make("walker", {0, 0.4f, -5});
    w.bodyRadius = 0.3f;
    w.arriveDistance = 0.5f;
    ASSERT_TRUE(w.IsOnMesh());
    EXPECT_NEAR(w.transform().Position().y, 0.0f, 0.15f);  // put on the floor
    EXPECT_EQ(w.DistanceLeft(), 0.0f);                     // no goal yet
    ASSERT_TRUE(w.WalkTo({0, 0, 5}));
    EXPECT_EQ(w.RouteStatus(), RouteState::Planning);
    EXPECT_TRUE(std::isinf(w.DistanceLeft()));
    Step();
    EXPECT_EQ(w.RouteStatus(), RouteState::Complete);
    const float first = w.DistanceLeft();
    EXPECT_GT(first, 11.0f);  // round the end of the wall, not the 10 m straight through
    EXPECT_LT(first, 15.5f);

    float lastLeft = first, maxAbsX = 0;
    bool shrinking = true;
    const float took = StepUntil(
        [&] {
            const float left = w.DistanceLeft();
            shrinking = shrinking && left <= lastLeft + 0.05f;
            lastLeft = left;
            maxAbsX = std::max(maxAbsX, std::abs(w.transform().Position().x));
            // Never through the wall.
            const glm::vec3 p = w.transform().Position();
            EXPECT_FALSE(std::abs(p.x) < 4.0f && std::abs(p.z) < 0.5f + 0.2f) << p.x << "," << p.z;
            return w.HasArrived();
        },
        20.0f);
    EXPECT_LT(took, 8.0f);  // about 13 m at 3.5 m/s
    EXPECT_TRUE(shrinking);
    EXPECT_GT(maxAbsX, 4.0f);
    EXPECT_LE(w.DistanceLeft(), 0.5f + 0.01f);
    EXPECT_LE(glm::distance(w.transform().Position(), glm::vec3(0, 0, 5)), 0.6f);
    // It turned to face where it walked and then comes to a stop.
    StepSeconds(1.0f);
    EXPECT_LT(glm::length(w.WalkVelocity()), 0.05f);
    EXPECT_EQ(w.RouteStatus(), RouteState::Complete);
}

TEST_F(Walking, GoalsItCannotReachAreReportedNotWalkedInto) {
    WalkGeometry g = test::Corridor();
    g.AddBox({0, -0.25f, 20}, {6, 0.5f, 6}, kDefaultArea);  // an island
    Install(g);
    Walker& w = Make("walker", {0, 0, 0});
    const glm::vec3 start = w.transform().Position();  // on the mesh, a little above the box top
    // Far from any mesh: refused at once and the walker stays.
    EXPECT_FALSE(w.WalkTo({0, 0, 60}));
    EXPECT_EQ(w.RouteStatus(), RouteState::Unreachable);
    EXPECT_FALSE(w.WalkTo(glm::vec3(std::numeric_limits<float>::infinity())));
    EXPECT_EQ(w.RouteStatus(), RouteState::Unreachable);
    EXPECT_TRUE(std::isinf(w.DistanceLeft()));
    StepFrames(10);
    EXPECT_EQ(w.transform().Position(), start);
    // On the island: it walks to the edge nearest it and says the route is partial.
    EXPECT_TRUE(w.WalkTo({0, 0, 20}));
    StepUntil([&] { return w.HasArrived(); }, 10.0f);
    EXPECT_TRUE(w.HasArrived());
    EXPECT_EQ(w.RouteStatus(), RouteState::Partial);
    // The edge of the mesh is 0.3 m in from the corridor's; the walker is 0.2 m wider than that.
    EXPECT_GT(w.transform().Position().z, 5 - 0.3f - 0.2f - 0.3f);
    EXPECT_LT(w.transform().Position().z, 5 - 0.3f);
    EXPECT_TRUE(engine.NotLogged(LogLevel::Error));
}

TEST_F(Walking, WithoutAMeshAWalkerIsOffItUntilOneIsInstalled) {
    Walker& w = Make("walker", {2, 0, 1});
    EXPECT_FALSE(w.IsOnMesh());
    EXPECT_FALSE(w.WalkTo({5, 0, 0}));
    EXPECT_TRUE(Logged(LogLevel::Warning, "not on a walk mesh"));
    EXPECT_TRUE(std::isinf(w.DistanceLeft()) || w.DistanceLeft() == 0.0f);
    StepFrames(3);
    EXPECT_EQ(w.transform().Position(), glm::vec3(2, 0, 1));

    Install(test::Corridor());
    EXPECT_TRUE(w.IsOnMesh());
    EXPECT_TRUE(w.WalkTo({5, 0, 0}));
    StepUntil([&] { return w.HasArrived(); }, 5.0f);
    EXPECT_TRUE(w.HasArrived());
    // Taking the mesh away leaves it standing off the mesh.
    WalkMesh::Install(Scenes::Active(), nullptr);
    EXPECT_FALSE(w.IsOnMesh());
    EXPECT_EQ(WalkMesh::Of(Scenes::Active()), nullptr);
    StepFrames(2);
    // A walker off the edge of a mesh is off it too, and joins when brought near.
    Install(test::Corridor());
    Walker& far = Make("far", {0, 0, 30});
    EXPECT_FALSE(far.IsOnMesh());
    far.transform().SetPosition({0, 0, 4.5f});
    Step();
    EXPECT_TRUE(far.IsOnMesh());
}

TEST_F(Walking, DestroyingOrDisablingAWalkerTakesItOutOfTheCrowd) {
    Install(test::Corridor());
    Walker& a = Make("a", {-5, 0, 0});
    Walker& b = Make("b", {5, 0, 0});
    SceneWalking& walking = Scenes::Active().Slot<SceneWalking>();
    ASSERT_EQ(walking.WalkerCount(), 2u);
    a.WalkTo({5, 0, 0});
    b.WalkTo({-5, 0, 0});
    StepFrames(5);
    Destroy(a.sceneObject());
    Step();
    EXPECT_EQ(walking.WalkerCount(), 1u);
    b.SetEnabled(false);
    EXPECT_EQ(walking.WalkerCount(), 0u);
    b.SetEnabled(true);
    EXPECT_EQ(walking.WalkerCount(), 1u);
    EXPECT_TRUE(b.IsOnMesh());
    const float x = b.transform().Position().x;
    StepFrames(10);
    EXPECT_LT(b.transform().Position().x, x - 0.1f);  // on its way to its goal again
    // A crowd grows past its first size as walkers join.
    std::vector<Walker*> many;
    for (int i = 0; i < 100; ++i) many.push_back(&Make("w", {-14.0f + 0.28f * i, 0, 3.0f * ((i % 3) - 1)}));
    EXPECT_EQ(walking.WalkerCount(), 101u);
    for (Walker* w : many) EXPECT_TRUE(w->IsOnMesh());
    EXPECT_GE(walking.Capacity(), 101);
    StepFrames(3);
    DestroyNow(b.sceneObject());
    EXPECT_EQ(walking.WalkerCount(), 100u);
}

TEST_F(Walking, ACopyOfATemplateWalksWithItsOwnSettings) {
    Install(test::Corridor());
    Ref<SceneObject> tmpl = SceneObject::CreateTemplate("character");
    Walker& original = tmpl->Add<Walker>();
    original.topSpeed = 1.5f;
    original.precedence = 7;
    EXPECT_FALSE(original.IsOnMesh());
    SceneObject& copy = Copy(*tmpl, {3, 0, 2}, glm::quat(1, 0, 0, 0));
    Walker* w = copy.Find<Walker>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsOnMesh());
    EXPECT_EQ(w->topSpeed, 1.5f);
    EXPECT_EQ(w->precedence, 7);
    EXPECT_FALSE(original.IsOnMesh());
    EXPECT_TRUE(w->WalkTo({6, 0, 2}));
    StepSeconds(1.0f);
    EXPECT_NEAR(w->transform().Position().x, 4.5f, 0.2f);
    EXPECT_EQ(Scenes::Active().Slot<SceneWalking>().WalkerCount(), 1u);
}

// Two walkers meet head on in a corridor: the one of lower precedence number keeps its line,
// the other steps aside, and both get through.
struct Passing {
    float sideStepA = 0, sideStepB = 0;
    bool bothArrived = false;
    float closest = 1e9f;
};

class PassingWalkers : public Walking {
protected:
    Passing Pass(int precedenceA, int precedenceB) {
        Install(test::Corridor(6.0f));
        Walker& a = Make("a", {-10, 0, 0});
        Walker& b = Make("b", {10, 0, 0.02f});
        a.precedence = precedenceA;
        b.precedence = precedenceB;
        a.WalkTo({10, 0, 0});
        b.WalkTo({-10, 0, 0.02f});
        Passing r;
        for (int i = 0; i < 600 && !(a.HasArrived() && b.HasArrived()); ++i) {
            Step();
            r.sideStepA = std::max(r.sideStepA, std::abs(a.transform().Position().z));
            r.sideStepB = std::max(r.sideStepB, std::abs(b.transform().Position().z - 0.02f));
            r.closest = std::min(r.closest, glm::distance(a.transform().Position(), b.transform().Position()));
        }
        r.bothArrived = a.HasArrived() && b.HasArrived();
        return r;
    }
};

TEST_F(PassingWalkers, TheOneOfHigherPrecedenceNumberGivesWay) {
    const Passing r = Pass(10, 90);
    EXPECT_TRUE(r.bothArrived);
    EXPECT_GT(r.closest, 0.8f);  // two radii of 0.5, a little overlap allowed
    EXPECT_GT(r.sideStepB, 2.0f * r.sideStepA) << r.sideStepA << " " << r.sideStepB;
    EXPECT_GT(r.sideStepB, 0.5f);
}

TEST_F(PassingWalkers, SwappedPrecedenceSwapsWhoGivesWay) {
    const Passing r = Pass(90, 10);
    EXPECT_TRUE(r.bothArrived);
    EXPECT_GT(r.sideStepA, 2.0f * r.sideStepB) << r.sideStepA << " " << r.sideStepB;
}

TEST_F(Walking, AWalkerThatOnlyReportsLeavesItsObjectAlone) {
    Install(test::Corridor());
    Walker& w = Make("walker", {-5, 0, 0});
    w.movesObject = false;
    w.turnsObject = false;
    const glm::vec3 start = w.transform().Position();
    w.WalkTo({5, 0, 0});
    StepSeconds(1.0f);
    EXPECT_EQ(w.transform().Position(), start);
    EXPECT_GT(w.WalkPosition().x, -5 + 2.0f);
    EXPECT_GT(w.WalkVelocity().x, 2.0f);
    // The object following by other means (root motion) does not move the walker back.
    w.transform().SetPosition(w.WalkPosition() - glm::vec3(0.2f, 0, 0));
    const float before = w.WalkPosition().x;
    Step();
    EXPECT_GT(w.WalkPosition().x, before);
    // Placing it elsewhere keeps its goal.
    ASSERT_TRUE(w.PlaceAt({-10, 0, 2}));
    EXPECT_NEAR(w.WalkPosition().x, -10, 0.01f);
    EXPECT_TRUE(w.HasGoal());
    EXPECT_FALSE(w.PlaceAt({0, 0, 50}));
    StepUntil([&] { return w.HasArrived(); }, 10.0f);
    EXPECT_TRUE(w.HasArrived());
    EXPECT_NEAR(w.WalkPosition().x, 5, 0.1f);
}

TEST_F(Walking, MovingTheObjectMovesTheWalkerAndSpeedSettingsApplyAtOnce) {
    Install(test::Corridor());
    Walker& w = Make("walker", {-10, 0, 0});
    w.topSpeed = 1.0f;
    w.maxAcceleration = 100.0f;
    w.WalkTo({10, 0, 0});
    StepSeconds(1.0f);
    EXPECT_NEAR(w.transform().Position().x, -9.0f, 0.15f);
    EXPECT_NEAR(glm::length(w.WalkVelocity()), 1.0f, 0.05f);
    // Faced along +x: a turn of 90 degrees from +z at 120 degrees a second takes 0.75 s.
    EXPECT_NEAR(w.transform().Forward().x, 1.0f, 0.01f);
    w.topSpeed = 2.0f;
    StepSeconds(1.0f);
    EXPECT_NEAR(w.transform().Position().x, -7.0f, 0.15f);
    w.transform().SetPosition({0, 0, 3});  // moved by someone else
    Step();
    EXPECT_NEAR(w.WalkPosition().x, 0.04f, 0.06f);
    EXPECT_NEAR(w.WalkPosition().z, 3.0f, 0.1f);
    EXPECT_TRUE(w.HasGoal());
    EXPECT_GT(w.WalkVelocity().x, 0.0f);
}

TEST_F(Walking, AHitchOfAWholeSecondKeepsWalkersOnTheirRoutes) {
    Install(test::FloorWithWall());
    Walker& w = Make("walker", {0, 0, -5});
    w.bodyRadius = 0.3f;
    ASSERT_TRUE(w.WalkTo({0, 0, 5}));
    Step();
    for (int i = 0; i < 8; ++i) {
        Step(1.0f);  // frames of a whole second, as after a stall
        const glm::vec3 p = w.transform().Position();
        EXPECT_FALSE(std::abs(p.x) < 4.0f && std::abs(p.z) < 0.5f) << p.x << "," << p.z;
    }
    EXPECT_TRUE(w.HasArrived());
}

TEST_F(Walking, TheSameStartWalksTheSameWayInEveryScene) {
    // Two scenes with a mesh and a crowd each; the same walkers under the same steps end in
    // exactly the same places.
    Scenes::Register("A", [](Scene&) {});
    Scenes::Register("B", [](Scene&) {});
    Scene* scenes[2] = {Scenes::Load("A", LoadMode::Additive), Scenes::Load("B", LoadMode::Additive)};
    std::vector<Walker*> walkers[2];
    for (int s = 0; s < 2; ++s) {
        ASSERT_TRUE(scenes[s]);
        Install(test::FloorWithWall(), scenes[s]);
        Scenes::MakeActive(*scenes[s]);
        for (int i = 0; i < 12; ++i) {
            Walker& w = Make("w", {-6.0f + i, 0, i % 2 ? -6.0f : 6.0f});
            w.precedence = i * 8;
            w.WalkTo({6.0f - i, 0, i % 2 ? 6.0f : -6.0f});
            walkers[s].push_back(&w);
        }
    }
    StepSeconds(3.0f);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(walkers[0][i]->WalkPosition(), walkers[1][i]->WalkPosition()) << i;
        EXPECT_EQ(walkers[0][i]->sceneObject().scene(), scenes[0]);
    }
    // A walker moved to the other scene joins that scene's crowd.
    Scenes::Move(walkers[0][0]->sceneObject(), *scenes[1]);
    Step();
    EXPECT_EQ(scenes[0]->Slot<SceneWalking>().WalkerCount(), 11u);
    EXPECT_EQ(scenes[1]->Slot<SceneWalking>().WalkerCount(), 13u);
    EXPECT_TRUE(walkers[0][0]->IsOnMesh());
}

}  // namespace
}  // namespace engine::navigation
