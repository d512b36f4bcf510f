/*
 * Checks a wandering character from waking to walking: which parts it needs, how it picks its next
 * waypoint, and how its speed, turning and position follow its walker. Each test bakes the
 * courtyard, usually lays out waypoints, then copies a template and adds the behaviour to the
 * copy, so that waking finds both already there. Frames are then stepped by hand: the first one
 * chooses a destination and the second enters Travel. Results are read from the character, its
 * Walker, its Performer and the log.
 */
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/ChoreographyBuilder.h"
#include "tests/support/Harness.h"
#include "tests/world/NpcRig.h"
#include "world/npcIndividual.h"

namespace {

using namespace npc_test;

glm::quat TurnY(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

class npcIndividual_ : public engine::test::EngineTest {
protected:
    void SetUp() override { RegisterStandardCharacter(); }
    // Undoes SetUp's registration, so that no controller is carried over into the next test.
    void TearDown() override { Resources::Unregister(npcIndividual::kStandardController); }

    // A character copied from a template and woken, as the factory makes one.
    npcIndividual& Character(const glm::vec3& at, float yaw = 0, Ref<SceneObject> model = {}) {
        if (!model) model = CharacterTemplate("Teacher");
        // The behaviour goes on last, so its waking finds the copied Walker and Performer.
        // Whatever a test changes on the template must be changed before this call.
        SceneObject& copy = Copy(*model, at, TurnY(yaw));
        return copy.Add<npcIndividual>();
    }
    // Dereferences what Find returns, so it is only for characters whose template has a Walker;
    // the same holds for PerformerOf and its Performer.
    static Walker& WalkerOf(npcIndividual& c) { return *c.sceneObject().Find<Walker>(); }
    static Performer& PerformerOf(npcIndividual& c) { return *c.sceneObject().Find<Performer>(); }
};

// ---- waking ----------------------------------------------------------------------------------

TEST_F(npcIndividual_, WakingGivesAWalkerThatStopsOnTheSpotHalfAMetreAndInstallsTheStandardChoreography) {
    InstallCourtyard();
    Waypoints({{5, 0, 5}, {-5, 0, -5}});
    struct Case {
        float given, expected;
    };
    // Only zero is replaced by the half metre. The 0.1 case shows that it is a default and not a
    // lower limit.
    for (const Case c : {Case{0.0f, 0.5f}, Case{1.25f, 1.25f}, Case{0.1f, 0.1f}}) {
        Ref<SceneObject> model = CharacterTemplate("Teacher");
        model->Find<Walker>()->arriveDistance = c.given;
        npcIndividual& npc = Character({3, 0, 3}, 0, model);
        EXPECT_FLOAT_EQ(WalkerOf(npc).arriveDistance, c.expected) << c.given;
        EXPECT_EQ(PerformerOf(npc).choreographyPath, npcIndividual::kStandardController);
    }
    Step();
    EXPECT_TRUE(engine.NotLogged(LogLevel::Warning));
}

TEST_F(npcIndividual_, MissingPartsAreEachToldAtWakingAndAgainAtStartAndTheCharacterStandsStill) {
    // Must come before the character is made, as the standard controller is looked up at waking.
    Resources::Unregister(npcIndividual::kStandardController);
    InstallCourtyard();
    // The template's own choreography stays when the standard one is missing.
    ChoreographyBuilder b;
    b.Flag("move").Number("velx").Number("vely").AddLayer("Base").AddState("Idle", Clips()[0]);
    Ref<SceneObject> own = CharacterTemplate("Librarian");
    const ChoreographyPtr built = b.Build().value();
    own->Find<Performer>()->choreography = built;
    npcIndividual& librarian = Character({2, 0, 2}, 0, own);
    EXPECT_EQ(PerformerOf(librarian).choreography, built);
    EXPECT_TRUE(Logged(LogLevel::Warning,
                       "The Animator Controller " + std::string(npcIndividual::kStandardController) + " could not be loaded."));
    // No waypoints were laid out in this test, hence this further warning.
    EXPECT_TRUE(Logged(LogLevel::Warning, "Need to define some waypoints."));

    npcIndividual& bare = Character({-2, 0, -2}, 0, CharacterTemplate("Gardener", false, false));
    EXPECT_TRUE(Logged(LogLevel::Warning, "Gardener could not get Animator."));
    EXPECT_TRUE(Logged(LogLevel::Warning, "Gardener could not get the NavMeshAgent."));
    const glm::vec3 at = bare.transform().Position();
    StepFrames(10);
    // The texts expected once frames have run carry the class name in front, unlike those checked
    // right after waking.
    EXPECT_TRUE(Logged(LogLevel::Warning, "npcIndividual: Gardener could not get Animator."));
    EXPECT_TRUE(Logged(LogLevel::Warning, "npcIndividual: Gardener could not get the NavMeshAgent."));
    EXPECT_EQ(bare.transform().Position(), at);
}

// ---- picking waypoints -----------------------------------------------------------------------

TEST_F(npcIndividual_, WaypointsAheadComeFirstThenThoseAsideThenFarOnesAndTheCurrentOneIsNeverPicked) {
    InstallCourtyard();
    // The character stands at the origin's side, facing +z.
    const glm::vec3 ahead1{-8, 0, 8}, ahead2{8, 0, 8}, behind1{-8, 0, -8}, behind2{8, 0, -9}, far{0, 0, 11};
    Ref<SceneObject> all = Waypoints({ahead1, behind1, ahead2, behind2, far});
    Ref<SceneObject> onlyBehind = Waypoints({behind1, behind2}, "Behind");
    npcIndividual& npc = Character({0, 0, -4});
    // Two sets of waypoints exist, so the one to pick from is set by hand.
    npc.waypointParent = all;
    npc.range = 14.6f;  // ahead2 is 14.4 m away, far 15 m

    std::set<std::vector<float>> seen;
    // glm::vec3 has no ordering, which std::set needs, so a point is stored as its three numbers.
    auto key = [](const glm::vec3& v) { return std::vector<float>{v.x, v.y, v.z}; };
    // Picks are random, so many are gathered. Comparing the whole set shows both that each allowed
    // waypoint turns up and that no other does.
    for (int i = 0; i < 40; ++i) seen.insert(key(npc.getAWaypoint(ahead1, 0, 90)));
    // ahead2 and far are ahead; ahead1 is omitted.
    EXPECT_EQ(seen, (std::set<std::vector<float>>{key(ahead2), key(far)}));

    // With the range limited, the far one is only taken when nothing else is left.
    npc.limitRange = true;
    seen.clear();
    for (int i = 0; i < 40; ++i) seen.insert(key(npc.getAWaypoint(ahead1, 0, 90)));
    EXPECT_EQ(seen, (std::set<std::vector<float>>{key(ahead2)}));

    // Waypoints only behind (more than 90 degrees off the heading) are still picked.
    npc.limitRange = false;
    npc.waypointParent = onlyBehind;
    seen.clear();
    // The zero vector is none of the waypoints, so nothing is omitted and both stay in the draw.
    for (int i = 0; i < 40; ++i) seen.insert(key(npc.getAWaypoint(glm::vec3(0.0f), 0, 90)));
    EXPECT_EQ(seen, (std::set<std::vector<float>>{key(behind1), key(behind2)}));
    EXPECT_EQ(npc.getAWaypoint(behind1, 0, 90), behind2);

    // Only far ones: still one of them.
    npc.limitRange = true;
    // The two lie about 8.9 m and 9.4 m away, so a range of 1 m makes both far. With behind2
    // omitted only behind1 is left, and one call is enough.
    npc.range = 1.0f;
    EXPECT_EQ(npc.getAWaypoint(behind2, 0, 90), behind1);
    EXPECT_TRUE(engine.NotLogged(LogLevel::Warning));
}

// ---- walking ---------------------------------------------------------------------------------

TEST_F(npcIndividual_, WithOneWaypointItWalksThereAndThenIsLeftWithTheInvalidVector) {
    InstallCourtyard();
    const glm::vec3 only{6, 0, 6};
    Waypoints({only});
    npcIndividual& npc = Character({-6, 0, -2}, 90);
    // Switched on before the first frame, so that entering the first state is logged too.
    npc.debugFSM = true;
    Step();  // start: a new destination
    EXPECT_EQ(npc.Destination(), only);
    EXPECT_TRUE(Logged(LogLevel::Info, "NewDestination: entering"));
    Step();
    EXPECT_EQ(npc.CurrentState(), "Travel");
    EXPECT_TRUE(Logged(LogLevel::Info, "NewDestination: Leaving "));

    bool walked = false;
    // Arrival shows as a change of destination, which ends the loop; the frame limit stops a
    // character that never gets there.
    for (int frame = 0; frame < 2500 && npc.Destination() == only; ++frame) {
        Step();
        walked = walked || (PerformerOf(npc).IsInState("Walking") && PerformerOf(npc).Flag("move"));
    }
    EXPECT_TRUE(walked);
    EXPECT_FALSE(WalkerOf(npc).movesObject);  // the walk's root motion moved the model
    EXPECT_LT(glm::distance(glm::vec2(npc.transform().Position().x, npc.transform().Position().z), glm::vec2(6, 6)), 0.8f);
    EXPECT_TRUE(Logged(LogLevel::Info, "Paused: entering"));
    // On arrival the only waypoint is also the current one, which is never picked, so no candidate
    // remains.
    EXPECT_TRUE(Logged(LogLevel::Warning, "Need to have more than one waypoint defined."));
    const glm::vec3 d = npc.Destination();
    EXPECT_TRUE(std::isinf(d.x) && d.x > 0 && std::isinf(d.y) && std::isinf(d.z));
    // And there it stays, travelling nowhere, without more noise.
    log().Clear();
    StepFrames(100);
    EXPECT_EQ(npc.CurrentState(), "Travel");
    // An infinite distance never falls below the arrive distance, which is why the state stays
    // Travel.
    EXPECT_TRUE(std::isinf(npc.getDistanceToDestination()));
    EXPECT_TRUE(engine.NotLogged(LogLevel::Warning));
    EXPECT_LT(glm::length(WalkerOf(npc).WalkVelocity()), 0.05f);
    EXPECT_FALSE(PerformerOf(npc).Flag("move"));
    EXPECT_TRUE(PerformerOf(npc).IsInState("Idle"));
}

TEST_F(npcIndividual_, TheModelIsPulledAShareOfTheWayBackWhenItDriftsFromItsWalker) {
    InstallCourtyard();
    Waypoints({});  // nowhere to go: it stands
    npcIndividual& npc = Character({4, 0, 4});
    StepFrames(5);
    const glm::vec3 standing = npc.transform().Position();
    // Within a tenth of the walker's radius nothing is corrected...
    npc.transform().SetPosition(standing + glm::vec3(0.02f, 0, 0));
    Step();
    EXPECT_NEAR(npc.transform().Position().x, standing.x + 0.02f, 1e-4f);
    // ...beyond it a tenth of the offset is taken back each frame, across the ground only.
    npc.transform().SetPosition(standing + glm::vec3(1.0f, 0.3f, -0.5f));
    // Exactly one frame: x goes from 1.0 to 0.9 and z from -0.5 to -0.45. A second step would take
    // another tenth.
    Step();
    const glm::vec3 p = npc.transform().Position();
    EXPECT_NEAR(p.x, standing.x + 0.9f, 1e-3f);
    EXPECT_NEAR(p.z, standing.z - 0.45f, 1e-3f);
    EXPECT_NEAR(p.y, WalkerOf(npc).WalkPosition().y, 1e-4f);  // the root step keeps the walker's height
}

TEST_F(npcIndividual_, SpeedEasesTowardsItsTargetUnlessForced) {
    InstallCourtyard();
    Waypoints({{8, 0, 8}, {-8, 0, -8}});
    npcIndividual& npc = Character({0, 0, -6});
    // Set before the first frame, so that it is the target speed when travel begins.
    npc.usualSpeed = 1.2f;
    StepFrames(2);
    EXPECT_EQ(npc.CurrentState(), "Travel");
    EXPECT_FLOAT_EQ(npc.TargetSpeed(), 1.2f);
    float last = npc.CurrentSpeed();
    EXPECT_LT(last, 1.2f);
    for (int i = 0; i < 30; ++i) {
        Step();
        // The speed may only rise and may not overshoot its target on the way.
        EXPECT_GE(npc.CurrentSpeed(), last);
        EXPECT_LE(npc.CurrentSpeed(), 1.2f);
        last = npc.CurrentSpeed();
    }
    EXPECT_NEAR(last, 1.2f, 0.01f);
    EXPECT_FLOAT_EQ(WalkerOf(npc).topSpeed, last);

    npc.setSpeed(0.3f, false);
    EXPECT_FLOAT_EQ(npc.TargetSpeed(), 0.3f);
    // No frame has run since the call, so only the target has changed. The forced call below
    // changes the current speed and the walker's top speed at once.
    EXPECT_NEAR(npc.CurrentSpeed(), 1.2f, 0.01f);
    npc.setSpeed(0.4f, true);
    EXPECT_FLOAT_EQ(npc.CurrentSpeed(), 0.4f);
    EXPECT_FLOAT_EQ(WalkerOf(npc).topSpeed, 0.4f);
}

TEST_F(npcIndividual_, TurningIsReportedAsSignedSmoothedDegreesPerFrame) {
    InstallCourtyard();
    Waypoints({{8, 0, 8}, {-8, 0, -8}});
    npcIndividual& npc = Character({0, 0, -6});
    Walker& walker = WalkerOf(npc);
    // Otherwise the walker's own turning would add to the 3 degrees a frame.
    walker.turnsObject = false;  // the test turns it
    StepFrames(40);
    Performer& p = PerformerOf(npc);
    ASSERT_TRUE(p.Flag("move"));
    // Turning 3 degrees a frame one way, then the other: velx follows with a lag, signs opposite.
    for (int i = 0; i < 30; ++i) {
        npc.transform().Rotate({0, 3, 0});
        Step();
    }
    const float oneWay = p.Number("velx");
    for (int i = 0; i < 30; ++i) {
        npc.transform().Rotate({0, -3, 0});
        Step();
    }
    const float otherWay = p.Number("velx");
    // The absolute value leaves open which way counts as positive; the next check only asks that
    // the other way has the opposite sign.
    EXPECT_NEAR(std::abs(oneWay), 3.0f, 0.2f);
    EXPECT_NEAR(otherWay, -oneWay, 0.4f);
    EXPECT_GT(p.Number("vely"), 0.1f);
}

}  // namespace
