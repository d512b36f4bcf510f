// Archery on real physics with scripted input: the character holds a bow, the secondary
// button draws and looses, the bow's launch clip lets the arrow go, and the target scores
// where the arrow sticks.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/ChoreographyBuilder.h"
#include "engine/animation/Performer.h"
#include "engine/animation/SkinPose.h"
#include "engine/camera/Camera.h"
#include "engine/camera/Viewpoint.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/GraphFile.h"
#include "engine/fsm/StateMachine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/physics/Body.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Shapes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/UiEvents.h"
#include "minigames/ArcheryMode.h"
#include "minigames/ArcheryRound.h"
#include "minigames/ArcheryTarget.h"
#include "minigames/ArrowScript.h"
#include "minigames/BowAnimHelper.h"
#include "minigames/BowScript.h"
#include "minigames/StationRounds.h"
#include "tests/engine/animation/AnimationFixtures.h"
#include "tests/support/Harness.h"
#include "world/CameraManager.h"

namespace Tovak::Quadrel {
namespace {

using engine::Ref;
using engine::SceneObject;
using namespace engine::animation;

// Stands in for the character's walking parts, which the mode switches off and on.
class WalkingParts : public engine::Component {};

constexpr int kTargetLayer = 5;
constexpr float kEyeHeight = 2;
constexpr float kTargetDistance = 10;

ChoreographyPtr Built(const ChoreographyBuilder& b) {
    auto made = b.Build();
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
    return made.ok() ? made.value() : nullptr;
}

Performer& AddPerformer(SceneObject& o, ChoreographyPtr choreography) {
    SkinPose& skin = o.Add<SkinPose>();
    skin.skeleton = test::MakeSkeleton({{"root", -1, {0, 0, 0}}});
    Performer& p = o.Add<Performer>();
    p.choreography = std::move(choreography);
    return p;
}

const char* kHitCounter = R"({
  "events": ["TARGET HIT"],
  "start": "Aiming",
  "states": [
    {"name": "Aiming", "transitions": {"TARGET HIT": "Hit 1"}},
    {"name": "Hit 1", "transitions": {"TARGET HIT": "Hit 2"}},
    {"name": "Hit 2", "transitions": {"TARGET HIT": "Hit 3"}},
    {"name": "Hit 3"}
  ]
})";

class ArcheryTest : public engine::test::EngineTest {
protected:
    ArcheryTest() {
        device = std::make_shared<engine::input::ScriptedDevice>();
        engine::input::Input::UseDevice(device);

        Ref<SceneObject> eye = SceneObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        eye->Add<engine::camera::Camera>();
        eye->transform().SetPosition({0, kEyeHeight, 0});
        camera = eye;

        Ref<SceneObject> managerObject = SceneObject::Create("Camera Manager");
        manager = &managerObject->Add<CameraManager>();
        manager->archeryCam = &View("Archery Cam");
        manager->archeryTargetCam = &View("Archery Target Cam");

        // The target faces the shooter; its trigger is the face, its centre the bull's-eye.
        Ref<SceneObject> stand = SceneObject::Create("Target Stand");
        stand->transform().SetPosition({0, kEyeHeight, kTargetDistance});
        Ref<SceneObject> face = SceneObject::Create("Target", &stand->transform());
        face->SetLayer(kTargetLayer);
        auto& hull = face->Add<engine::physics::BoxHull>();
        hull.SetSize({4, 4, 0.2f});
        hull.SetTrigger(true);
        Ref<SceneObject> centre = SceneObject::Create("Centre", &face->transform());
        target = &face->Add<ArcheryTarget>();
        target->arrowTag = "Arrow";
        target->arrowPushback = 0.5f;
        target->centerPoint = &centre->transform();
        target->yellowRingRad = 0.25f;
        target->redRingRad = 0.5f;
        target->blueRingRad = 0.75f;
        target->blackRingRad = 1;
        target->whiteRingRad = 1.25f;
        auto graph = engine::fsm::GraphFile::Parse(kHitCounter, "hits.json");
        EXPECT_TRUE(graph.ok()) << (graph.ok() ? "" : graph.error());
        Ref<SceneObject> flow = SceneObject::Create("Archery Flow");
        machine = &flow->Add<engine::fsm::StateMachine>();
        if (graph.ok()) {
            EXPECT_TRUE(machine->Use(*graph).ok());
        }

        arrowTemplate = SceneObject::CreateTemplate("Arrow");
        arrowTemplate->SetTag("Arrow");
        arrowTemplate->Add<engine::physics::BoxHull>().size = {0.04f, 0.04f, 0.6f};
        auto& arrowBody = arrowTemplate->Add<engine::physics::Body>();
        arrowBody.mass = 0.05f;
        arrowBody.fallsWithGravity = false;  // a flat shot lands where it was aimed
        arrowBody.sweepFast = true;
        arrowTemplate->Add<ArrowScript>();

        // The character: a performer with the archery parameters, a hand with the bow pivot.
        Ref<SceneObject> body = SceneObject::Create("Player");
        ChoreographyBuilder moves;
        moves.Number("Forward").Number("Turn").Trigger("Draw Arrow").Trigger("Shoot Arrow");
        moves.AddLayer("Base").AddState("Idle", test::HoldClip("idle", 0, {0, 0, 0}));
        characterAnim = &AddPerformer(*body, Built(moves));
        reach = &body->Add<AnimatorHelper>();
        reach->rHandIk = -1;  // untouched until the mode writes it
        walking = &body->Add<WalkingParts>();
        Ref<SceneObject> hand = SceneObject::Create("LeftHand", &body->transform());
        Ref<SceneObject> pivot = SceneObject::Create("Bow Pivot", &hand->transform());
        player = &body->Add<ArcheryMode>();
        player->controller = walking;
        player->allowShoot = true;
        ArcheryMode::arrowDrew = false;

        // The bow: its recoil and launch clips, the launch clip's moment at 0.1 s.
        Ref<SceneObject> bowObject = SceneObject::Create("Bow");
        bow = &bowObject->Add<BowScript>();
        Ref<SceneObject> nock = SceneObject::Create("Nock", &bowObject->transform());
        Ref<SceneObject> limbs = SceneObject::Create("Bow Limbs", &bowObject->transform());
        ChoreographyBuilder pulls;
        pulls.AddLayer("Base");
        pulls.AddState("Rest", test::HoldClip("rest", 0, {0, 0, 0}));
        pulls.AddState("Recoil", test::HoldClip("recoil", 0, {0, 0, 0}, 0.3f)).Once();
        pulls.AddState("Launch", test::MakeClip("launch", 0.3f, {test::PositionCurve(0, {0}, {{0, 0, 0}})},
                                                {{0.1f, "LaunchArrow"}}))
            .Once();
        bowAnim = &AddPerformer(*limbs, Built(pulls));
        limbs->Add<BowAnimHelper>();
        bow->arrowParent = &nock->transform();
        bow->arrowPrefabs = arrowTemplate;
        bow->bowRecoilAnim = "Recoil";
        bow->launchAnim = "Launch";
        bow->target = 1u << kTargetLayer;
        Step();
        player->AssignBow(bowObject.Get());
        player->EnterArcheryMode(true);
        Step();
    }
    ~ArcheryTest() override {
        engine::input::Input::Reset();
        ArcheryMode::arrowDrew = false;
    }

    engine::camera::Viewpoint& View(const char* name) {
        Ref<SceneObject> o = SceneObject::Create(name);
        return o->Add<engine::camera::Viewpoint>();
    }

    // The sight (and the bow with it) moved to aim straight ahead at (x, y) of the face.
    void AimAt(float x, float y) {
        camera->transform().SetPosition({x, kEyeHeight + y, 0});
        player->transform().SetPosition({x, kEyeHeight + y, 0});
    }
    void Draw() { device->Now().PressMouse(1); Step(); }
    void Loose() { device->Now().ReleaseMouse(1); Step(); }
    // Draws, looses, and waits for the flight and the view's visit to the target.
    void Shoot(float x, float y) {
        AimAt(x, y);
        Draw();
        Loose();
        StepSeconds(1.5f);
    }
    std::size_t ArrowsInWorld() const {
        std::size_t n = 0;
        for (SceneObject* o : SceneObject::FindAllTagged("Arrow"))
            if (!o->IsTemplate()) ++n;
        return n;
    }

    std::shared_ptr<engine::input::ScriptedDevice> device;
    Ref<SceneObject> camera;
    Ref<SceneObject> arrowTemplate;
    CameraManager* manager = nullptr;
    ArcheryTarget* target = nullptr;
    engine::fsm::StateMachine* machine = nullptr;
    ArcheryMode* player = nullptr;
    BowScript* bow = nullptr;
    Performer* characterAnim = nullptr;
    Performer* bowAnim = nullptr;
    AnimatorHelper* reach = nullptr;
    WalkingParts* walking = nullptr;
};

TEST_F(ArcheryTest, EnteringTheModeStopsWalkingAndHoldsTheBowOnThePivot) {
    EXPECT_FALSE(walking->enabled());
    EXPECT_TRUE(manager->archeryMode);
    EXPECT_TRUE(player->HeldBow());
    EXPECT_EQ(bow->transform().Parent(), player->bowPivot.Get());
    EXPECT_EQ(bow->transform().LocalPosition(), glm::vec3(0.0f));
    EXPECT_EQ(characterAnim->Number("Forward"), 0.0f);
    player->EnterArcheryMode(false);
    EXPECT_TRUE(walking->enabled());
    EXPECT_FALSE(manager->archeryMode);
}

TEST_F(ArcheryTest, ADrawNocksAKinematicArrowAndTheLaunchClipLetsItFlyAlongItsVelocity) {
    AimAt(0, 0);
    Draw();
    EXPECT_TRUE(ArcheryMode::arrowDrew);
    EXPECT_EQ(reach->rHandIk, 1.0f);
    EXPECT_EQ(bowAnim->StateName(), "Recoil");
    ASSERT_TRUE(bow->currentArrow);
    Ref<engine::physics::Body> arrow = bow->currentArrow;
    EXPECT_EQ(arrow->motion, engine::physics::Motion::Kinematic);
    EXPECT_EQ(arrow->transform().Parent(), bow->arrowParent.Get());
    // The aim ray meets the target's face straight ahead.
    const glm::vec3 forward = bow->DefineForward();
    EXPECT_NEAR(glm::length(forward - glm::vec3(0, 0, 1)), 0, 1e-5f);

    Loose();
    EXPECT_FALSE(ArcheryMode::arrowDrew);
    EXPECT_EQ(reach->rHandIk, 0.0f);
    EXPECT_EQ(bowAnim->StateName(), "Launch");
    // The arrow waits on the string for the clip's launch moment.
    EXPECT_TRUE(bow->currentArrow);
    StepSeconds(0.12f);
    EXPECT_FALSE(bow->currentArrow);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->transform().Parent(), nullptr);
    EXPECT_EQ(arrow->motion, engine::physics::Motion::Dynamic);
    EXPECT_NEAR(arrow->Velocity().z, bow->shootStrength, 1e-3f);
    // 0.1 s after the loose the view cuts to the target, and shots wait for it.
    EXPECT_TRUE(manager->archeryTargetCam->sceneObject().IsSwitchedOn());
    Step();
    EXPECT_TRUE(manager->IsWaiting());
}

TEST_F(ArcheryTest, AnArrowInFlightTurnsAlongItsVelocity) {
    Ref<SceneObject> loose = &engine::Copy(*arrowTemplate, glm::vec3(0, 10, 20), glm::quat(1, 0, 0, 0));
    auto* body = loose->Find<engine::physics::Body>();
    body->SetVelocity({3, 0, 4});
    StepFrames(3);
    EXPECT_NEAR(glm::length(loose->transform().Forward() - glm::vec3(0.6f, 0, 0.8f)), 0, 1e-4f);
}

struct RingCase {
    float x, y;
    int32_t score;
};

TEST_F(ArcheryTest, RingsScoreAtMostTheirRadiusAndBeyondTheWhiteRingTheLastScoreStands) {
    const RingCase cases[] = {
        {0, 0, 100},       // the bull's-eye
        {0.25f, 0, 100},   // on the yellow ring's edge
        {0, -0.5f, 50},    // on the red ring's edge
        {0.6f, 0, 10},
        {0, 0.75f, 10},    // on the blue ring's edge
        {0.6f, 0.8f, 5},   // 1.0 away, on the black ring's edge
        {-1.25f, 0, 1},    // on the white ring's edge
        {0, 0.4f, 50},
        {1.5f, 0, 50},     // beyond the white ring: the last score stands
    };
    std::size_t arrows = 0;
    for (const RingCase& c : cases) {
        Shoot(c.x, c.y);
        ++arrows;
        EXPECT_EQ(target->arrows.size(), arrows) << c.x << "," << c.y;
        EXPECT_EQ(target->GetScore(), c.score) << c.x << "," << c.y;
        EXPECT_NEAR(target->arrowDebug.x, c.x, 1e-4f);
        EXPECT_NEAR(target->arrowDebug.y, c.y, 1e-4f);
    }
    // A stuck arrow stays put, pushed back out of the face along its own backward direction.
    const auto& last = target->arrows.back();
    ASSERT_TRUE(last);
    const float z = last->Position().z;
    StepSeconds(0.5f);
    EXPECT_EQ(last->Position().z, z);
    EXPECT_LT(z, kTargetDistance - 0.1f);
}

TEST_F(ArcheryTest, EveryScoredHitTellsTheStateMachinesEvenBeyondTheRings) {
    EXPECT_EQ(machine->ActiveStateName(), "Aiming");
    Shoot(0, 0);
    EXPECT_EQ(machine->ActiveStateName(), "Hit 1");
    Shoot(1.8f, 0);  // off the rings, still on the face
    EXPECT_EQ(target->GetScore(), 100);
    EXPECT_EQ(machine->ActiveStateName(), "Hit 2");
}

TEST_F(ArcheryTest, ObjectsWithoutTheArrowTagPassUnscored) {
    Ref<SceneObject> stone = SceneObject::Create("Stone");
    stone->Add<engine::physics::SphereHull>().SetRadius(0.1f);
    auto& body = stone->Add<engine::physics::Body>();
    body.SetFallsWithGravity(false);
    stone->transform().SetPosition({0, kEyeHeight, kTargetDistance - 2});
    body.SetVelocity({0, 0, 10});
    StepSeconds(0.5f);
    EXPECT_TRUE(target->arrows.empty());
    EXPECT_EQ(target->GetScore(), 0);
    EXPECT_EQ(machine->ActiveStateName(), "Aiming");
    EXPECT_GT(stone->transform().Position().z, kTargetDistance + 1);
}

TEST_F(ArcheryTest, AReleaseWithoutADrawDoesNothing) {
    Loose();
    StepSeconds(0.5f);
    EXPECT_EQ(bowAnim->StateName(), "Rest");
    EXPECT_EQ(ArrowsInWorld(), 0u);
    EXPECT_FALSE(manager->archeryTargetCam->sceneObject().IsSwitchedOn());
    EXPECT_EQ(reach->rHandIk, -1.0f);
}

TEST_F(ArcheryTest, TheWaitingCameraBlocksDrawAndLooseButNotTheDrawPoseKey) {
    manager->SwitchArcheryTargetCam();
    Step();
    ASSERT_TRUE(manager->IsWaiting());
    Draw();
    EXPECT_FALSE(ArcheryMode::arrowDrew);
    EXPECT_FALSE(bow->currentArrow);
    device->Now().Tap(engine::input::Key::Digit1);
    Step();
    EXPECT_EQ(reach->rHandIk, 1.0f);  // the draw pose without a shot
    EXPECT_FALSE(ArcheryMode::arrowDrew);
    Loose();
    EXPECT_EQ(bowAnim->StateName(), "Rest");

    // A draw made before the wait is not loosed during it.
    StepSeconds(1.2f);
    ASSERT_FALSE(manager->IsWaiting());
    Draw();
    ASSERT_TRUE(ArcheryMode::arrowDrew);
    manager->SwitchArcheryTargetCam();
    Step();
    Loose();
    EXPECT_TRUE(ArcheryMode::arrowDrew);
    EXPECT_EQ(bowAnim->StateName(), "Recoil");
    EXPECT_TRUE(bow->currentArrow);
}

TEST_F(ArcheryTest, LeavingTheModeClearsTheStuckArrows) {
    Shoot(0, 0);
    Shoot(0.3f, 0);
    ASSERT_EQ(ArrowsInWorld(), 2u);
    player->EnterArcheryMode(false);
    Step();
    EXPECT_TRUE(target->arrows.empty());
    EXPECT_EQ(ArrowsInWorld(), 0u);
}

TEST_F(ArcheryTest, BowsWithoutABowScriptAreRefusedAndRemovingDetachesTheBow) {
    Ref<SceneObject> stick = SceneObject::Create("Stick");
    player->AssignBow(stick.Get());
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "Stick has no bow script"));
    EXPECT_EQ(player->currentBow.Get(), bow);

    bow->transform().SetLocalRotation(engine::Transform::FromEuler({0, 30, 0}));
    SceneObject* removed = player->RemoveBow();
    EXPECT_EQ(removed, &bow->sceneObject());
    EXPECT_EQ(bow->transform().Parent(), nullptr);
    EXPECT_EQ(bow->transform().Rotation(), glm::quat(1, 0, 0, 0));
    EXPECT_TRUE(player->HeldBow());  // until another bow is assigned

    Ref<SceneObject> other = SceneObject::Create("Other Player");
    auto& empty = other->Add<ArcheryMode>();
    EXPECT_EQ(empty.RemoveBow(), nullptr);
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "no bow script"));
}

TEST_F(ArcheryTest, OnATouchScreenHoldingTheDrawButtonDrawsAndLiftingTheFingerLooses) {
    device->SetScreen({800, 600});
    Ref<SceneObject> canvas = &engine::ui::ScreenRect::Create("Archery Controls").sceneObject();
    canvas->Add<engine::ui::Canvas>();
    SceneObject::Create("UI Events")->Add<engine::ui::UiEvents>();
    auto& button = engine::ui::ScreenRect::Create("Draw Button", &canvas->transform());
    button.SetAnchors({0, 0}, {0, 0});
    button.SetPivot({0, 0});
    button.SetAnchorOffset({650, 50});
    button.SetExtraSize({100, 100});
    button.sceneObject().Add<engine::ui::Image>();
    player->drawButton = &button.sceneObject().Add<engine::ui::PointerEvents>();
    AimAt(0, 0);
    Step();

    // The finger rests on the button for a few frames, then lifts.
    device->Now().TouchPath(1, std::vector<glm::vec2>(6, glm::vec2(700, 100)));
    StepFrames(3);
    EXPECT_TRUE(ArcheryMode::arrowDrew);
    EXPECT_TRUE(bow->currentArrow);
    EXPECT_EQ(bowAnim->StateName(), "Recoil");
    StepFrames(5);
    EXPECT_FALSE(ArcheryMode::arrowDrew);
    StepSeconds(1.5f);
    EXPECT_EQ(target->arrows.size(), 1u);
    EXPECT_EQ(target->GetScore(), 100);
}

// A round of three arrows, taken up with the bow: two hits and a miss that flies past. The miss
// is given the settling time and the round ends once, with the hits' score, for the archery
// board; leaving the field in the middle of a round posts nothing.
TEST_F(ArcheryTest, ARoundOfArrowsEndsOnceWithTheHitsScoreAndLeavingMidwayPostsNothing) {
    std::vector<std::pair<std::string, int32_t>> finished;
    const engine::HandlerId heard = StationRounds::OnRoundFinished.Add(
        [&](const std::string& board, int32_t score) { finished.emplace_back(board, score); });
    Ref<SceneObject> station = SceneObject::Create("Shooting Line");
    auto& round = station->Add<ArcheryRound>();
    round.target = target;
    round.arrowsPerRound = 3;
    round.settleSeconds = 1;
    Step();
    player->EnterArcheryMode(false);
    player->EnterArcheryMode(true);
    ASSERT_TRUE(round.playing);

    Shoot(0, 0);
    Shoot(0, 0.4f);
    EXPECT_EQ(round.score, 150);
    EXPECT_TRUE(finished.empty());
    Shoot(8, 0);  // past the target
    StepSeconds(0.5f);
    EXPECT_EQ(round.arrowsLoosed, 3);
    EXPECT_EQ(round.hits, 2);
    EXPECT_FALSE(round.playing);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], (std::pair<std::string, int32_t>{"archery", 150}));

    // A shot after the round is over belongs to none.
    Shoot(0, 0);
    EXPECT_EQ(round.score, 150);

    player->EnterArcheryMode(false);
    player->EnterArcheryMode(true);
    Shoot(0, 0);
    player->EnterArcheryMode(false);
    EXPECT_FALSE(round.playing);
    StepSeconds(2);
    EXPECT_EQ(finished.size(), 1u);
    StationRounds::OnRoundFinished.Remove(heard);
}

}  // namespace
}  // namespace Tovak::Quadrel
