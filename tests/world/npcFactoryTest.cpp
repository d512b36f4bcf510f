#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "tests/support/Harness.h"
#include "tests/world/NpcRig.h"
#include "world/npcFactory.h"
#include "world/npcIndividual.h"

namespace {

using namespace npc_test;

class npcFactory_ : public engine::test::EngineTest {
protected:
    void SetUp() override { RegisterStandardCharacter(); }
    void TearDown() override { Resources::Unregister(npcIndividual::kStandardController); }

    npcFactory& Make() {
        Ref<SceneObject> o = SceneObject::Create("NPC factory");
        return o->Add<npcFactory>();
    }
    // One draw inside the unit circle: the point (x, y). Which of its two draws becomes x is
    // the random helper's business, so it is asked once.
    void PushCircle(float x, float y) {
        if (!probed_) {
            random().PushFloat(0.25f).PushFloat(0.5f);
            xFirst_ = Random::InsideUnitCircle().x == 0.25f;
            probed_ = true;
        }
        if (xFirst_)
            random().PushFloat(x).PushFloat(y);
        else
            random().PushFloat(y).PushFloat(x);
    }
    bool probed_ = false, xFirst_ = true;
};

TEST_F(npcFactory_, APointWithNoMeshNearIsRetriedMaxDepthTimesAndThenTheZeroVectorIsGiven) {
    InstallCourtyard();
    npcFactory& f = Make();
    EXPECT_FLOAT_EQ(f.seekRange, 50.0f);
    // 900 m out: no mesh within 50 m. Eleven tries (the first and ten retries), then zero.
    for (int i = 0; i < 12; ++i) PushCircle(0.9f, 0.0f);
    EXPECT_EQ(f.randomPointOnNavMesh(0), glm::vec3(0.0f));
    EXPECT_EQ(random().FloatsLeft(), 2u);  // the twelfth draw was never taken

    // A retry that lands near the mesh gives the mesh point nearest to it.
    for (int i = 0; i < 2; ++i) random().Float(-1, 1);  // the unused draw
    for (int i = 0; i < 3; ++i) PushCircle(0.0f, -0.7f);
    PushCircle(0.01f, 0.004f);  // 10 m, 4 m from the centre: on the courtyard
    const glm::vec3 p = f.randomPointOnNavMesh(0);
    EXPECT_NEAR(p.x, 10.0f, 0.2f);
    EXPECT_NEAR(p.z, 4.0f, 0.2f);
    EXPECT_NEAR(p.y, 0.0f, 0.2f);

    // Starting deeper leaves fewer retries.
    f.maxDepth = 3;
    for (int i = 0; i < 3; ++i) PushCircle(-0.9f, 0.0f);
    EXPECT_EQ(f.randomPointOnNavMesh(2), glm::vec3(0.0f));
    EXPECT_EQ(random().FloatsLeft(), 2u);
}

TEST_F(npcFactory_, WithoutAMeshInTheSceneEveryPointFallsBackToZero) {
    npcFactory& f = Make();
    f.maxDepth = 2;
    for (int i = 0; i < 3; ++i) PushCircle(0.0f, 0.0f);
    EXPECT_EQ(f.randomPointOnNavMesh(0), glm::vec3(0.0f));
    EXPECT_EQ(random().FloatsLeft(), 0u);
}

TEST_F(npcFactory_, ACharacterIsACopyOfARandomTemplateTurnedPlacedAndGivenItsOwnPrecedenceAndSpeed) {
    InstallCourtyard();
    Waypoints({{5, 0, 5}, {-5, 0, -5}});
    npcFactory& f = Make();
    Ref<SceneObject> parent = SceneObject::Create("Characters");
    f.NPCparent = parent;
    f.NPCModels = {CharacterTemplate("Teacher"), CharacterTemplate("Librarian"), CharacterTemplate("Gardener")};
    Ref<SceneObject> middle = SceneObject::Create("Courtyard middle");
    middle->transform().SetPosition({2, 0, 0});
    f.center = middle;
    f.envRange = 10;
    f.seekRange = 1;
    PushCircle(0.5f, 0.3f);  // (7, 0, 3)
    random().PushInt(1);     // the librarian
    random().PushFloat(90.0f).PushFloat(42.7f).PushFloat(0.15f);  // turn, precedence, speed spread

    SceneObject* made = f.CreateNPC();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), "Librarian");
    EXPECT_EQ(made->transform().Parent(), &parent->transform());
    EXPECT_NEAR(glm::distance(made->transform().Position(), glm::vec3(7, 0, 3)), 0, 0.2f);
    const glm::vec3 forward = made->transform().Forward();
    EXPECT_NEAR(forward.x, 1, 1e-4f);  // a quarter turn about the vertical
    EXPECT_NEAR(forward.z, 0, 1e-4f);
    EXPECT_EQ(made->Find<Walker>()->precedence, 42);
    ASSERT_NE(made->Find<npcIndividual>(), nullptr);
    EXPECT_FLOAT_EQ(made->Find<npcIndividual>()->usualSpeed, 1.15f);
    EXPECT_EQ(made->FindAll<npcIndividual>().size(), 1u);

    // A template that already carries a character keeps just that one.
    Ref<SceneObject> ready = CharacterTemplate("Teacher");
    ready->Add<npcIndividual>().range = 7;
    f.NPCModels = {ready};
    SceneObject* second = f.CreateNPC();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->FindAll<npcIndividual>().size(), 1u);
    EXPECT_FLOAT_EQ(second->Find<npcIndividual>()->range, 7.0f);
    EXPECT_TRUE(engine.NotLogged(LogLevel::Warning));
}

TEST_F(npcFactory_, TemplateSlotsAndWhatIsToldWhenACopyCannotBeMade) {
    InstallCourtyard();
    Waypoints({{5, 0, 5}, {-5, 0, -5}});
    npcFactory& f = Make();
    EXPECT_EQ(f.CreateNPC(), nullptr);  // no templates at all
    EXPECT_TRUE(Logged(LogLevel::Warning, "no templates"));

    f.AddNPCtemplate();
    f.AddNPCtemplate();
    ASSERT_EQ(f.NPCModels.size(), 2u);
    EXPECT_FALSE(f.NPCModels[0]);
    f.NPCModels[1] = CharacterTemplate("Gardener", true, false);
    random().PushInt(0);
    EXPECT_EQ(f.CreateNPC(), nullptr);  // an empty slot
    EXPECT_TRUE(Logged(LogLevel::Warning, "empty template slot"));

    f.RemoveNPCtemplate(5);
    EXPECT_EQ(f.NPCModels.size(), 2u);
    f.RemoveNPCtemplate(0);
    ASSERT_EQ(f.NPCModels.size(), 1u);
    SceneObject* made = f.CreateNPC();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(Logged(LogLevel::Warning, "New NPC does not have a NavMeshAgent."));
    EXPECT_TRUE(Logged(LogLevel::Warning, "Gardener could not get the NavMeshAgent."));
}

// A few characters wander the courtyard for a while: they keep finding new waypoints and never
// leave the walk mesh nor walk into the fountain or the benches.
TEST_F(npcFactory_, CharactersWanderBetweenWaypointsOnTheBakedMeshWithoutLeavingIt) {
    auto mesh = InstallCourtyard();
    const std::vector<glm::vec3> points{{-9, 0, -9}, {9, 0, -9}, {9, 0, 9}, {-9, 0, 9}, {0, 0, -6}, {0, 0, 6}, {-6, 0, 0}};
    Waypoints(points);
    npcFactory& f = Make();
    f.envRange = 10;
    f.seekRange = 2;
    f.NPCModels = {CharacterTemplate("Teacher"), CharacterTemplate("Librarian"), CharacterTemplate("Gardener")};
    std::vector<npcIndividual*> people;
    for (int i = 0; i < 6; ++i) {
        SceneObject* made = f.CreateNPC();
        ASSERT_NE(made, nullptr);
        people.push_back(made->Find<npcIndividual>());
    }
    std::vector<int> arrivals(people.size(), 0);
    std::vector<glm::vec3> lastGoal(people.size(), glm::vec3(0.0f));
    float worstOff = 0, worstDrift = 0;
    for (int frame = 0; frame < 4500; ++frame) {  // a minute and a half
        Step();
        for (std::size_t i = 0; i < people.size(); ++i) {
            npcIndividual& c = *people[i];
            if (c.Destination() != lastGoal[i]) {
                ++arrivals[i];
                lastGoal[i] = c.Destination();
            }
            const glm::vec3 at = c.transform().Position();
            const auto onMesh = mesh->NearestPoint(at, 3.0f);
            ASSERT_TRUE(onMesh.has_value()) << i << " at frame " << frame;
            worstOff = std::max(worstOff, glm::distance(glm::vec2(at.x, at.z), glm::vec2(onMesh->x, onMesh->z)));
            for (const Obstacle& o : kObstacles) {
                const glm::vec2 d = glm::abs(glm::vec2(at.x, at.z) - o.centre);
                EXPECT_FALSE(d.x < o.half.x && d.y < o.half.y) << i << " inside an obstacle at frame " << frame;
            }
            const glm::vec3 w = c.sceneObject().Find<Walker>()->WalkPosition();
            worstDrift = std::max(worstDrift, glm::distance(glm::vec2(at.x, at.z), glm::vec2(w.x, w.z)));
        }
    }
    // Each picked a first waypoint and then several more, one per arrival.
    for (std::size_t i = 0; i < people.size(); ++i) EXPECT_GE(arrivals[i], 4) << i;
    EXPECT_LT(worstOff, 0.1f);
    EXPECT_LT(worstDrift, 0.5f);  // the model keeps close to its walker
    EXPECT_TRUE(engine.NotLogged(LogLevel::Warning));
}

}  // namespace
