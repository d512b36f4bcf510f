#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/input/Key.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TouchControls.h"
#include "tests/world/CharacterRig.h"

namespace Tovak::Quadrel::test {
namespace {

using engine::input::Key;

glm::vec2 Flat(glm::vec3 v) { return {v.x, v.z}; }

std::size_t CameraWarnings(const engine::LogCapture& log) {
    std::size_t n = 0;
    for (const auto& line : log.Lines())
        if (line.level == engine::LogLevel::Warning && line.text.find("MainCamera") != std::string::npos) ++n;
    return n;
}

// ---- moving ----------------------------------------------------------------------------------

TEST_F(CharacterTest, AMoveLongerThanOneIsCutToOneAndTakenInTheCharactersOwnAxes) {
    Floor();
    Rig r = MakeCharacter({0, 0, 0}, false);
    StepFrames(3);
    struct Case {
        glm::vec3 move;
        float yaw;  // degrees the character faces away from world +z, towards +x
        float forward, turn;
    };
    const float pi = std::numbers::pi_v<float>;
    const Case cases[] = {
        {{1, 0, 1}, 0, std::sqrt(0.5f), pi / 4},   // diagonal full input: no faster
        {{0, 0, 3}, 0, 1, 0},
        {{0, 0, 0.5f}, 0, 0.5f, 0},                // short requests are left as they are
        {{1, 0, 0}, 90, 1, 0},                     // facing +x, +x is straight ahead
        {{-1, 0, 0}, 0, 0, -pi / 2},
    };
    for (const Case& c : cases) {
        r.player->transform().SetRotation(engine::Transform::FromEuler({0, c.yaw, 0}));
        r.motor->Move(c.move, false, false);
        EXPECT_NEAR(r.motor->ForwardAmount(), c.forward, 1e-4f) << c.move.x << "," << c.move.z;
        EXPECT_NEAR(r.motor->TurnAmount(), c.turn, 1e-4f) << c.move.x << "," << c.move.z;
    }
    // The turn on top of the animation's: the turn amount times a rate between the standing
    // (180°/s) and the moving (360°/s) one, by the forward amount, over the frame.
    r.player->transform().SetRotation(glm::quat(1, 0, 0, 0));
    r.motor->Move({1, 0, 1}, false, false);
    const float rate = 180 + (360 - 180) * std::sqrt(0.5f);
    const float turned = glm::degrees(glm::eulerAngles(r.player->transform().Rotation()).y);
    EXPECT_NEAR(turned, pi / 4 * rate * 0.02f, 1e-3f);
}

TEST_F(CharacterTest, DiagonalKeysRunNoFasterThanStraightOnes) {
    Floor();
    Rig r = MakeCharacter();
    device->Now().Press(Key::W).Press(Key::D);
    float mostForward = 0;
    for (int i = 0; i < 150; ++i) {
        Step();
        mostForward = std::max(mostForward, r.performer->Number("Forward"));
    }
    EXPECT_NEAR(glm::length(r.control->MoveRequest()), std::sqrt(2.0f), 1e-4f);  // what the keys ask
    EXPECT_LE(mostForward, 1.0f + 1e-5f);
    EXPECT_NEAR(mostForward, 1.0f, 1e-2f);
    // Turned to run along the diagonal, at the run's speed.
    const glm::vec2 v = Flat(r.body->Velocity());
    EXPECT_NEAR(glm::length(v), kRunSpeed, 0.05f);
    EXPECT_NEAR(v.x, v.y, 0.05f);
}


// ---- jumping ---------------------------------------------------------------------------------

TEST_F(CharacterTest, AJumpFromTheGroundGivesTheJumpPowerAndLandsAgain) {
    Floor();
    Rig r = MakeCharacter();
    StepFrames(10);
    ASSERT_TRUE(r.motor->IsGrounded());
    device->Now().Tap(Key::Space);
    StepFrames(3);  // the press is seen in the frame, the jump made in the next step
    EXPECT_FALSE(r.motor->IsGrounded());
    EXPECT_GT(r.Height(), 0.3f);
    // Landing at 12 m/s sinks the feet into the floor for a step, and the floor pushes them
    // out upwards: that is no jump, and the ground is found again.
    StepSeconds(3);
    EXPECT_TRUE(r.motor->IsGrounded());
    EXPECT_NEAR(r.Height(), -kFootSink, 0.03f);
    EXPECT_TRUE(r.performer->IsInState("Grounded"));
}

TEST_F(CharacterTest, NoJumpWhileCrouching) {
    Floor();
    Rig r = MakeCharacter();
    StepFrames(10);
    // Crouch and jump together: the crouch reaches the motor a step before the jump, while
    // the animation still plays "Grounded" (it fades to crouching), so only crouching
    // stands in the way.
    device->Now().Press(Key::C).Tap(Key::Space);
    StepFrames(2);
    EXPECT_TRUE(r.performer->IsInState("Grounded"));
    for (int i = 0; i < 25; ++i) {
        Step();
        EXPECT_LT(r.Height(), 0.02f);
        EXPECT_TRUE(r.motor->IsGrounded());
    }
    EXPECT_TRUE(r.motor->IsCrouching());
}

TEST_F(CharacterTest, NoJumpOutsideTheGroundedState) {
    Floor();
    Rig r = MakeCharacter();
    StepFrames(10);
    // The model is in another state (landing, crouching) when the press arrives: it stays
    // there while it fades back to "Grounded".
    ASSERT_TRUE(r.performer->JumpTo("Crouching"));
    device->Now().Tap(Key::Space);
    StepFrames(2);
    EXPECT_TRUE(r.performer->IsInState("Crouching"));
    for (int i = 0; i < 25; ++i) {
        Step();
        EXPECT_LT(r.Height(), 0.02f);
    }
    // Once back in "Grounded" the same press jumps.
    ASSERT_TRUE(r.performer->IsInState("Grounded"));
    device->Now().Tap(Key::Space);
    StepFrames(3);
    EXPECT_GT(r.Height(), 0.3f);
}

TEST_F(CharacterTest, RisingTheGroundProbeIsShortAndTheCharacterIsAirborneUntilItFalls) {
    Floor();
    Rig r = MakeCharacter();
    StepFrames(10);
    EXPECT_FLOAT_EQ(r.motor->m_GroundCheckDistance, 0.1f);
    device->Now().Tap(Key::Space);
    StepFrames(2);
    int rising = 0, falling = 0;
    for (int i = 0; i < 200 && !r.motor->IsGrounded(); ++i) {
        const float before = r.body->Velocity().y;  // what the step's probe is chosen by
        Step();
        const float vy = r.body->Velocity().y;
        if (r.motor->IsGrounded()) break;
        EXPECT_FALSE(r.performer->Flag("OnGround")) << i;
        // Frames and steps need not line up one to one: judge by clear cases.
        if (before > 1 && vy > 1) {
            ++rising;
            EXPECT_FLOAT_EQ(r.motor->m_GroundCheckDistance, 0.01f) << i;
        } else if (before < -1 && vy < -1) {
            ++falling;
            EXPECT_FLOAT_EQ(r.motor->m_GroundCheckDistance, 0.1f) << i;
        }
        // The animation hears the vertical speed while airborne.
        EXPECT_NEAR(r.performer->Number("Jump"), vy, 0.5f) << i;
    }
    // 12 m/s up against twice the gravity: about 0.6 s up and as long down.
    EXPECT_GT(rising, 25);
    EXPECT_GT(falling, 25);
    EXPECT_TRUE(r.motor->IsGrounded());
    EXPECT_FLOAT_EQ(r.motor->m_GroundCheckDistance, 0.1f);
}

TEST_F(CharacterTest, AirborneTheBodyFallsWithTheGravityMultiplier) {
    Floor();
    Rig r = MakeCharacter({0, 20, 0});
    StepFrames(3);
    const float v0 = r.body->Velocity().y;
    StepSeconds(0.5f);
    // Extra gravity (multiplier 2): the speed grows by 2 g.
    EXPECT_NEAR(r.body->Velocity().y - v0, -2 * 9.81f * 0.5f, 0.3f);
    EXPECT_FALSE(r.motor->IsGrounded());
    EXPECT_FALSE(r.performer->moveWithRoot);
}

// ---- crouching -------------------------------------------------------------------------------

TEST_F(CharacterTest, CrouchingUnderALowCeilingStaysCrouchedUntilTheWayUpIsClear) {
    Floor();
    // A ceiling 1.3 high over z 2.5 .. 5.5: room for the crouched capsule (0.9), not the whole.
    Block("ceiling", {0, 1.4f, 4}, {4, 0.2f, 3});
    Rig r = MakeCharacter();
    device->Now().Press(Key::C).Press(Key::W);
    StepFrames(5);
    EXPECT_TRUE(r.motor->IsCrouching());
    EXPECT_FLOAT_EQ(r.capsule->height, kCapsuleHeight / 2);
    EXPECT_NEAR(r.capsule->centre.y, (kCapsuleHeight / 2 + kFootSink) / 2, 1e-5f);
    int frames = 0;
    while (r.Position().z < 4 && frames++ < 400) Step();
    ASSERT_GE(r.Position().z, 4);
    // Let go of C under the ceiling: still crouched, still crouch-walking.
    device->Now().Release(Key::C);
    while (r.Position().z < 5.5f + kCapsuleRadius / 2 - 0.05f && frames++ < 800) {
        Step();
        ASSERT_TRUE(r.motor->IsCrouching()) << "stood up at z = " << r.Position().z;
        EXPECT_FLOAT_EQ(r.capsule->height, kCapsuleHeight / 2);
        EXPECT_TRUE(r.performer->Flag("Crouch"));
    }
    // Out from under it: up again.
    while (r.Position().z < 6.5f && frames++ < 800) Step();
    EXPECT_FALSE(r.motor->IsCrouching());
    EXPECT_FLOAT_EQ(r.capsule->height, kCapsuleHeight);
    EXPECT_NEAR(r.capsule->centre.y, kCapsuleHeight / 2 + kFootSink, 1e-5f);
    EXPECT_FALSE(r.performer->Flag("Crouch"));
    EXPECT_LT(r.Position().y, 0.02f);  // never pushed up into the ceiling
}

TEST_F(CharacterTest, CrouchingInTheAirDoesNotShrinkTheCapsule) {
    Floor();
    Rig r = MakeCharacter({0, 10, 0});
    device->Now().Press(Key::C);
    StepFrames(10);
    EXPECT_FALSE(r.motor->IsGrounded());
    EXPECT_FALSE(r.motor->IsCrouching());
    EXPECT_FLOAT_EQ(r.capsule->height, kCapsuleHeight);
}

// ---- the animation ---------------------------------------------------------------------------

TEST_F(CharacterTest, TheAnimationHearsForwardTurnLegAndSpeed) {
    Floor();
    Rig r = MakeCharacter();
    r.motor->m_AnimSpeedMultiplier = 1.5f;
    StepFrames(5);
    EXPECT_FLOAT_EQ(r.performer->pace, 1.0f);  // standing
    EXPECT_TRUE(r.performer->Flag("OnGround"));
    device->Now().Press(Key::W);
    Step();
    // Damped: one 0.02 s step of a 0.1 s damping time towards the forward amount.
    const float forward = r.motor->ForwardAmount();
    EXPECT_NEAR(r.performer->Number("Forward"), forward * (1 - std::exp(-0.2f)), 1e-4f);
    StepSeconds(1);
    EXPECT_FLOAT_EQ(r.performer->pace, 1.5f);  // moving on the ground
    // The leading leg: plus or minus the forward amount, by the half of the run cycle.
    bool left = false, right = false;
    for (int i = 0; i < 50; ++i) {
        Step();
        const float leg = r.performer->Number("JumpLeg");
        EXPECT_NEAR(std::abs(leg), r.motor->ForwardAmount(), 1e-5f);
        left |= leg > 0.5f;
        right |= leg < -0.5f;
    }
    EXPECT_TRUE(left && right);  // a second of running: both halves of the cycle

    // StopMove: forward and turn to zero at once, not damped.
    r.motor->StopMove();
    EXPECT_EQ(r.performer->Number("Forward"), 0.0f);
    EXPECT_EQ(r.performer->Number("Turn"), 0.0f);
    EXPECT_EQ(r.motor->ForwardAmount(), 0.0f);
    EXPECT_FLOAT_EQ(r.performer->pace, 1.0f);  // a zero move
    r.control->StopMove();
    EXPECT_EQ(r.control->MoveRequest(), glm::vec3(0.0f));
}

TEST_F(CharacterTest, RootMotionDrivesTheBodyOnTheGroundKeepingItsVerticalSpeed) {
    Floor();
    Rig r = MakeCharacter();
    r.motor->m_MoveSpeedMultiplier = 2;
    device->Now().Press(Key::W);
    StepSeconds(2);
    // The run's root motion, doubled, becomes the velocity.
    EXPECT_NEAR(r.body->Velocity().z, 2 * kRunSpeed, 0.05f);
    // Off the ground the animation's movement no longer steers the body.
    r.helper->SetIsGrounded(false);
    const glm::vec3 before = r.body->Velocity();
    r.helper->OnRootStep(*r.performer, {{0, 0, 1}, {}, 0.02f, true});
    EXPECT_EQ(r.body->Velocity(), before);
    r.helper->SetIsGrounded(true);
    r.body->SetVelocity({0, -3, 0});
    r.helper->OnRootStep(*r.performer, {{0.02f, 0.5f, 0.04f}, {}, 0.02f, true});
    EXPECT_NEAR(glm::length(r.body->Velocity() - glm::vec3(2, -3, 4)), 0, 1e-4f);
    r.helper->OnRootStep(*r.performer, {{0.02f, 0, 0}, {}, 0.0f, true});  // no time: no change
    EXPECT_NEAR(glm::length(r.body->Velocity() - glm::vec3(2, -3, 4)), 0, 1e-4f);
}

// ---- the world around it ---------------------------------------------------------------------

TEST_F(CharacterTest, StairsAreClimbed) {
    Floor();
    // Six steps of 0.15 by 0.4 from z = 2, then a landing.
    for (int i = 0; i < 6; ++i) {
        const float top = 0.15f * static_cast<float>(i + 1);
        Block("step " + std::to_string(i), {0, top / 2, 2.2f + 0.4f * static_cast<float>(i)}, {3, top, 0.4f});
    }
    Block("landing", {0, 0.45f, 14.4f}, {3, 0.9f, 20});
    Rig r = MakeCharacter();
    device->Now().Press(Key::W);
    StepSeconds(4);
    EXPECT_GT(r.Position().z, 5.0f);
    EXPECT_NEAR(r.Position().y, 0.9f - kFootSink, 0.05f);
    EXPECT_TRUE(r.motor->IsGrounded());
}

TEST_F(CharacterTest, AWallStopsTheCapsule) {
    Floor();
    Block("wall", {0, 1.5f, 4}, {6, 3, 0.4f});  // its near face at z = 3.8
    Rig r = MakeCharacter();
    device->Now().Press(Key::W);
    StepSeconds(3);
    EXPECT_LT(r.Position().z, 3.8f - kCapsuleRadius + 0.02f);
    EXPECT_GT(r.Position().z, 3.8f - kCapsuleRadius - 0.05f);
    EXPECT_NEAR(r.Position().x, 0, 0.02f);
    EXPECT_LT(r.Position().y, 0.02f);  // not climbing it
    EXPECT_TRUE(r.motor->IsGrounded());
}

// ---- input and the camera --------------------------------------------------------------------

TEST_F(CharacterTest, WithoutAMainCameraInputIsInWorldDirectionsAndOneWarningIsLogged) {
    Floor();
    Rig r = MakeCharacter();
    device->Now().Press(Key::D);
    StepSeconds(2);
    EXPECT_GT(r.Position().x, 2.0f);
    EXPECT_LT(r.Position().z, 1.0f);  // the arc of turning to the right while walking on
    EXPECT_NEAR(glm::normalize(r.body->Velocity()).x, 1, 1e-2f);
    EXPECT_NEAR(glm::length(r.control->MoveRequest() - glm::vec3(1, 0, 0)), 0, 1e-4f);
    device->Now().Release(Key::D).Press(Key::S);
    StepSeconds(2);
    EXPECT_NEAR(glm::length(r.control->MoveRequest() - glm::vec3(0, 0, -1)), 0, 1e-4f);
    EXPECT_LT(r.body->Velocity().z, -3.0f);
    EXPECT_EQ(CameraWarnings(log()), 1u);
}

struct CameraCase {
    float yaw;
    Key key;
    glm::vec3 expected;  // the movement request
};

std::string CameraCaseName(const ::testing::TestParamInfo<CameraCase>& info) {
    static const char* const names[] = {"ForwardFacingEast", "ForwardFacingSouth", "LeftFacingNorth", "RightArrowFacingEast"};
    return names[info.index];
}

class CameraRelative : public CharacterTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraRelative, InputFollowsTheCameraFlattenedOntoTheGround) {
    Floor();
    MainCamera({0, 3, -5}, GetParam().yaw, 35);  // looking down at the player: flattened
    Rig r = MakeCharacter();
    device->Now().Press(GetParam().key);
    StepSeconds(2);
    EXPECT_NEAR(glm::length(r.control->MoveRequest() - GetParam().expected), 0, 1e-3f);
    const glm::vec3 v = r.body->Velocity();
    EXPECT_NEAR(glm::dot(glm::normalize(glm::vec3(v.x, 0, v.z)), GetParam().expected), 1, 1e-2f);
    EXPECT_EQ(CameraWarnings(log()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraRelative,
                         ::testing::Values(CameraCase{90, Key::W, {1, 0, 0}}, CameraCase{180, Key::W, {0, 0, -1}},
                                           CameraCase{0, Key::A, {-1, 0, 0}}, CameraCase{90, Key::Right, {0, 0, -1}}),
                         CameraCaseName);

// ---- a walk through, for reading ---------------------------------------------------------------

TEST_F(CharacterTest, WalkJumpCrouchAndStand) {
    Floor();
    Rig r = MakeCharacter();
    // Walk (W, 2 s), jump while running, crouch-walk after landing, stand and stop.
    device->At(0).Press(Key::W).At(100).Tap(Key::Space).At(200).Press(Key::C).At(300).Release(Key::C).Release(Key::W);
    const bool trace = std::getenv("CHARACTER_TRACE") != nullptr;
    float highest = 0;
    bool crouched = false, airborne = false;
    for (int i = 0; i < 400; ++i) {
        Step();
        highest = std::max(highest, r.Height());
        airborne |= r.performer->IsInState("Airborne");
        crouched |= r.performer->IsInState("Crouching");
        if (trace && i % 25 == 24)
            std::printf("t %.1f s  pos (%.2f, %.2f, %.2f)  speed %.2f  state %s  grounded %d  crouching %d  capsule %.2f\n",
                        0.02f * static_cast<float>(i + 1), r.Position().x, r.Position().y, r.Position().z,
                        glm::length(r.body->Velocity()), std::string(r.performer->StateName()).c_str(),
                        r.motor->IsGrounded(), r.motor->IsCrouching(), r.capsule->height);
    }
    EXPECT_TRUE(airborne);
    EXPECT_TRUE(crouched);
    EXPECT_GT(highest, 3.0f);  // 12 m/s up against twice the gravity: 3.7 m
    EXPECT_TRUE(r.performer->IsInState("Grounded"));
    EXPECT_FALSE(r.motor->IsCrouching());
    EXPECT_NEAR(glm::length(r.body->Velocity()), 0, 0.05f);
}

}  // namespace
}  // namespace Tovak::Quadrel::test

namespace Tovak::Quadrel::test {
namespace {

TEST_F(CharacterTest, OnATabletTheOnScreenStickWalksTheCharacterAndTheButtonJumps) {
    engine::Platform::SetCurrent(engine::PlatformKind::Android);
    device->SetScreen({800, 600});
    engine::ui::ScreenRect& screen = engine::ui::ScreenRect::Create("canvas");
    screen.sceneObject().Add<engine::ui::Canvas>();
    engine::ui::TouchControls::Build(screen);
    Floor();
    Rig r = MakeCharacter();
    Step();
    // Thumb pushed half way up the stick (centre 160, 160): a walk straight ahead.
    device->Now().TouchPath(1, std::vector<glm::vec2>(150, glm::vec2(160, 220)));
    StepSeconds(2);
    EXPECT_NEAR(r.body->Velocity().z, kWalkSpeed, 0.1f);
    EXPECT_NEAR(r.control->MoveRequest().z, 0.5f, 1e-3f);
    // The other thumb on the jump button.
    device->Now().TouchPath(2, {{680, 220}, {680, 220}});
    StepFrames(4);
    EXPECT_FALSE(r.motor->IsGrounded());
    EXPECT_GT(r.Height(), 0.3f);
}

}  // namespace
}  // namespace Tovak::Quadrel::test
