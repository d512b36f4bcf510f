// Basketball on real physics with scripted input: the stance, the held ball and its pulsing
// power, the throw along the aim of the main camera's first child; and the score display.

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/camera/Viewpoint.h"
#include "engine/core/FrameClock.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/physics/Body.h"
#include "engine/physics/Shapes.h"
#include "engine/ui/Label.h"
#include "minigames/BasketBallMode.h"
#include "minigames/BasketBallRound.h"
#include "minigames/StationRounds.h"
#include "minigames/HoopTrigger.h"
#include "minigames/PowerGauge.h"
#include "minigames/UIManager.h"
#include "tests/support/Harness.h"
#include "world/CameraManager.h"

namespace Tovak::Quadrel {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::physics::AxisLock;
using engine::physics::Body;
using engine::physics::Motion;

constexpr float kPi = 3.14159265358979f;

// Takes the place of the walking controller. It has no behaviour, since the tests look only at
// whether the mode has switched it off or on.
class Walking : public engine::Component {};

// Each test starts already in the stance, with shooting allowed and no ball made yet. The scene is
// the least the mode needs: a main camera whose first child gives the aim, a camera manager, a
// ball template, a floor, and a character with hands.
class BasketBallTest : public engine::test::EngineTest {
protected:
    BasketBallTest() {
        device = std::make_shared<engine::input::ScriptedDevice>();
        engine::input::Input::UseDevice(device);

        Ref<SceneObject> eye = SceneObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        eye->Add<engine::camera::Camera>();
        eye->transform().SetPosition({0, 1.6f, 0});
        // The throw leaves 45 degrees up, straight ahead.
        Ref<SceneObject> aim = SceneObject::Create("Throw Aim", &eye->transform());
        aim->transform().SetLocalEulerAngles({-45, 0, 0});
        // Taken once, as the expected value for the throw tests. A test that turned the camera or
        // the aim would have to read it again. At 45 degrees up it is about (0, 0.707, 0.707).
        throwDirection = aim->transform().Forward();

        Ref<SceneObject> managerObject = SceneObject::Create("Camera Manager");
        manager = &managerObject->Add<CameraManager>();
        Ref<SceneObject> view = SceneObject::Create("Basketball Cam");
        manager->basketBallCam = &view->Add<engine::camera::Viewpoint>();

        ballTemplate = SceneObject::CreateTemplate("Ball");
        ballTemplate->Add<engine::physics::SphereHull>().radius = 0.12f;
        ballTemplate->Add<Body>().mass = 0.6f;

        Ref<SceneObject> floor = SceneObject::Create("Floor");
        // The box is 1 thick and centred at -0.5, so its top lies at height 0.
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->Add<engine::physics::BoxHull>().SetSize({40, 1, 40});

        Ref<SceneObject> body = SceneObject::Create("Player");
        body->transform().SetPosition({0, 1, 0});
        body->Add<engine::physics::CapsuleHull>();
        character = &body->Add<Body>();
        walking = &body->Add<Walking>();
        Ref<SceneObject> hands = SceneObject::Create("Ball Pos", &body->transform());
        hands->transform().SetLocalPosition({0, 0.5f, 0.9f});  // clear of the body's capsule
        mode = &body->Add<BasketBallMode>();
        mode->ball = ballTemplate->Find<Body>();
        mode->ballPos = &hands->transform();
        mode->controller = walking;
        Step();
        mode->EnterBasketMode(true);
        // Without this flag a press makes no ball, so every test that holds one depends on it.
        mode->allowShoot = true;
        Step();
    }
    // The device is installed through static functions, so it would outlast the fixture if it were
    // not taken out here.
    ~BasketBallTest() override { engine::input::Input::Reset(); }

    // The event is queued before the step, so the frame being run sees it. The button then stays
    // down until Release.
    void Press() { device->Now().PressMouse(1); Step(); }
    void Release() { device->Now().ReleaseMouse(1); Step(); }
    // Holds a ball and releases it on the frame after the wave stood at `phase` (radians):
    // the throw takes the power of the frame before the release.
    void ThrowAtPhase(float phase) {
        Press();
        Step();
        // The wave is 0.5 + 0.5 * sin(time * gaugeSpeed), with time read from the frame clock.
        // Choosing gaugeSpeed = phase / next makes the sine's argument equal to phase in the
        // coming frame. If that frame falls at 0.1 s, a phase of pi/2 needs a speed of about
        // 15.71. This holds only while one Step advances the clock by exactly kFrame.
        const double next = engine::FrameClock::NowExact() + engine::test::Harness::kFrame;
        mode->gaugeSpeed = static_cast<float>(phase / next);
        Step();
        // Has to be read before Release, because the throw sets powerWave back to 1.
        powerAtRelease = mode->powerWave;
        Release();
    }

    std::shared_ptr<engine::input::ScriptedDevice> device;
    Ref<SceneObject> ballTemplate;
    CameraManager* manager = nullptr;
    BasketBallMode* mode = nullptr;
    Body* character = nullptr;
    Walking* walking = nullptr;
    glm::vec3 throwDirection{0.0f};
    // Lies outside the wave's range of 0 to 1, so it can't pass for a measured power.
    float powerAtRelease = -1;
};

TEST_F(BasketBallTest, TheStanceFreezesTheBodyAndLeavingItFreesTheBodyAndTakesTheBall) {
    EXPECT_FALSE(walking->enabled());
    EXPECT_TRUE(manager->basketBallCam->sceneObject().IsSwitchedOn());
    EXPECT_EQ(character->lockPosition, AxisLock::All());
    EXPECT_EQ(character->lockRotation, AxisLock::All());
    Press();
    // A separate reference to the ball, so that the check after leaving shows the object itself is
    // gone and not just that the mode has let go of its field.
    Ref<Body> ball = mode->currentBall;
    ASSERT_TRUE(ball);
    mode->EnterBasketMode(false);
    Step();
    EXPECT_TRUE(walking->enabled());
    EXPECT_FALSE(manager->basketBallCam->sceneObject().IsSwitchedOn());
    EXPECT_EQ(character->lockPosition, AxisLock::None());
    // Only the position is freed. The rotation stays locked, so the body can't topple once it
    // walks again.
    EXPECT_EQ(character->lockRotation, AxisLock::All());
    EXPECT_FALSE(ball);
    EXPECT_FALSE(mode->currentBall);
}

TEST_F(BasketBallTest, AHeldBallWaitsKinematicAtTheHandsWhileThePowerPulses) {
    EXPECT_EQ(mode->powerWave, 1.0f);
    Press();
    ASSERT_TRUE(mode->currentBall);
    EXPECT_TRUE(mode->waitToShoot);
    EXPECT_EQ(mode->currentBall->motion, Motion::Kinematic);
    EXPECT_NEAR(glm::length(mode->currentBall->transform().Position() - mode->ballPos->Position()), 0, 1e-5f);
    // The wave follows the clock and not the time since the press, so a hold can begin at any
    // point of the pulse. It stays between 0, where the sine is -1, and 1, where it is 1.
    for (int i = 0; i < 20; ++i) {
        Step();
        const float t = engine::FrameClock::Now();
        EXPECT_NEAR(mode->powerWave, 0.5f + 0.5f * std::sin(t * mode->gaugeSpeed), 1e-5f);
    }
    EXPECT_NEAR(glm::length(mode->currentBall->transform().Position() - mode->ballPos->Position()), 0, 1e-5f);
}

TEST_F(BasketBallTest, AReleaseAtThePeakThrowsAtFullPowerAlongTheAim) {
    // sin(pi/2) is 1, so the power is 0.5 + 0.5 = 1.
    ThrowAtPhase(kPi / 2);
    EXPECT_NEAR(powerAtRelease, 1.0f, 1e-5f);
    ASSERT_TRUE(mode->currentBall);
    EXPECT_FALSE(mode->waitToShoot);
    EXPECT_EQ(mode->powerWave, 1.0f);
    EXPECT_EQ(mode->currentBall->motion, Motion::Dynamic);
    const glm::vec3 v = mode->currentBall->Velocity();
    // At most one step of gravity since the throw.
    EXPECT_NEAR(v.x, 0, 1e-4f);
    // At full power shootPower is the launch speed itself. The ball's mass of 0.6 does not enter,
    // as it would if shootPower were an impulse. Gravity leaves z alone, hence the narrow
    // tolerance here and the wider one for y.
    EXPECT_NEAR(v.z, throwDirection.z * mode->shootPower, 1e-3f);
    EXPECT_NEAR(v.y, throwDirection.y * mode->shootPower, 0.2f);
    EXPECT_NEAR(throwDirection.y, std::sqrt(0.5f), 1e-5f);
}

TEST_F(BasketBallTest, AReleaseAtTheTroughDropsTheBall) {
    // sin(3 * pi/2) is -1, so the power is 0.5 - 0.5 = 0 and only gravity moves the ball.
    ThrowAtPhase(3 * kPi / 2);
    EXPECT_NEAR(powerAtRelease, 0.0f, 1e-5f);
    ASSERT_TRUE(mode->currentBall);
    const glm::vec3 start = mode->currentBall->transform().Position();
    StepSeconds(0.2f);
    const glm::vec3 now = mode->currentBall->transform().Position();
    // Free fall over 0.2 s covers about 0.5 * 9.81 * 0.04 = 0.2 m, twice what is asked. The hands
    // are at height 1.5, so the floor is not reached.
    EXPECT_LT(now.y, start.y - 0.1f);
    EXPECT_NEAR(now.x, start.x, 1e-3f);
    EXPECT_NEAR(now.z, start.z, 1e-3f);
}

TEST_F(BasketBallTest, APressWhileTheBallFliesTakesThatBallBack) {
    ThrowAtPhase(kPi / 2);
    Ref<Body> first = mode->currentBall;
    StepSeconds(0.3f);
    // The ball must first be well away from the hands, or the checks after the press would also
    // pass for a ball that never left.
    ASSERT_GT(glm::length(first->transform().Position() - mode->ballPos->Position()), 1.0f);
    Press();
    EXPECT_EQ(mode->currentBall.Get(), first.Get());
    EXPECT_EQ(first->motion, Motion::Kinematic);
    EXPECT_TRUE(mode->waitToShoot);
    EXPECT_NEAR(glm::length(first->transform().Position() - mode->ballPos->Position()), 0, 1e-5f);
    // Any speed left over from the throw would carry the ball off during this time.
    StepSeconds(0.3f);
    EXPECT_NEAR(glm::length(first->transform().Position() - mode->ballPos->Position()), 0, 1e-4f);
}

TEST_F(BasketBallTest, AThrowWithoutAHeldBallDoesNothingAndResetBringsTheBallBackUnheld) {
    mode->allowShoot = false;
    Press();
    // Allowed again before the release, so that it is the lack of a held ball, and not the flag,
    // that stops the throw.
    mode->allowShoot = true;
    Release();
    EXPECT_FALSE(mode->currentBall);
    mode->ResetBallPosition();  // no ball: nothing to do
    EXPECT_FALSE(mode->currentBall);

    ThrowAtPhase(kPi / 2);
    StepSeconds(0.2f);
    mode->ResetBallPosition();
    Step();
    ASSERT_TRUE(mode->currentBall);
    EXPECT_EQ(mode->currentBall->motion, Motion::Kinematic);
    // A reset ball is kinematic at the hands just like a held one. Only waitToShoot tells the two
    // apart.
    EXPECT_FALSE(mode->waitToShoot);
    EXPECT_EQ(mode->powerWave, 1.0f);
    EXPECT_NEAR(glm::length(mode->currentBall->transform().Position() - mode->ballPos->Position()), 0, 1e-5f);
}

TEST_F(BasketBallTest, TheGaugeShowsThePowerOfTheHeldBallOnly) {
    Ref<SceneObject> gaugeObject = SceneObject::Create("Power Gauge");
    auto& picture = gaugeObject->Add<engine::ui::Image>();
    picture.kind = engine::ui::Image::Kind::Filled;
    auto& gauge = gaugeObject->Add<PowerGauge>();
    gauge.mode = mode;
    gauge.fill = &picture;
    Step();
    EXPECT_FALSE(picture.enabled());
    Press();
    for (int i = 0; i < 10; ++i) {
        Step();
        EXPECT_TRUE(picture.enabled());
        // The wave changes from frame to frame, so a gauge showing the previous frame's power
        // would fail here.
        EXPECT_FLOAT_EQ(picture.fillAmount(), mode->powerWave);
    }
    Release();
    // With no ball held powerWave rests at 1, so a picture left on would show a full gauge.
    EXPECT_FALSE(picture.enabled());
}

TEST_F(BasketBallTest, ABallDroppingThroughTheHoopIsABasketAndOneRisingIntoItIsNot) {
    Ref<SceneObject> hoop = SceneObject::Create("Hoop Net");
    hoop->transform().SetPosition({0, 3, 3});
    auto& net = hoop->Add<engine::physics::BoxHull>();
    net.SetSize({0.5f, 0.1f, 0.5f});
    net.SetTrigger(true);
    auto& counter = hoop->Add<HoopTrigger>();
    // Tagged before the press that makes the ball in play from this template.
    ballTemplate->SetTag("Ball");

    Press();
    Ref<Body> ball = mode->currentBall;
    ASSERT_TRUE(ball);
    Release();
    // Rising through the net from below.
    ball->transform().SetPosition({0, 2, 3});
    // Position and velocity are both overwritten, so the power of the release doesn't matter.
    // After 0.3 s the ball is near 2 + 1.8 - 0.44 = 3.36, above the net at 3 and still rising.
    ball->SetVelocity({0, 6, 0});
    StepSeconds(0.3f);
    EXPECT_EQ(counter.baskets, 0);
    // Falling back down through it.
    StepSeconds(1.2f);
    EXPECT_EQ(counter.baskets, 1);
}

// The sign is not counted as a digit, so -5 becomes four characters, and longer numbers are not
// cut. INT_MIN is listed because its positive value does not fit in 32 bits, so simply negating it
// would overflow.
TEST(UIManagerText, ScoresHaveAtLeastThreeDigitsAfterTheSign) {
    struct Case {
        int32_t value;
        const char* shown;
    };
    const Case cases[] = {{5, "005"}, {-5, "-005"}, {7, "007"}, {0, "000"}, {1234, "1234"}, {-1234, "-1234"},
                          {INT_MIN, "-2147483648"}, {INT_MAX, "2147483647"}};
    for (const Case& c : cases) EXPECT_EQ(UIManager::ScoreText(c.value), c.shown) << c.value;
}

TEST_F(BasketBallTest, TheDisplayShowsTheScoreAndTheTime) {
    Ref<SceneObject> panel = SceneObject::Create("Score Panel");
    auto& shows = panel->Add<UIManager>();
    Ref<SceneObject> score = SceneObject::Create("Score", &panel->transform());
    Ref<SceneObject> time = SceneObject::Create("Time", &panel->transform());
    shows.score = &score->Add<engine::ui::Label>();
    shows.time = &time->Add<engine::ui::Label>();
    shows.UpdateScore(5);
    shows.UpdateTime(42);
    EXPECT_EQ(shows.score->text(), "005");
    // Unlike the score, the time is not padded, and a negative time is shown as it is.
    EXPECT_EQ(shows.time->text(), "42");
    shows.UpdateTime(-3);
    EXPECT_EQ(shows.time->text(), "-3");
}

// The court's round starts with the first ball held, shows the seconds left, counts a ball
// dropped through the hoop, and when the time is up goes once to the basketball board; a basket
// after that counts nothing.
TEST_F(BasketBallTest, ATimedRoundStartsWithTheFirstBallAndEndsOnceWithItsBaskets) {
    std::vector<std::pair<std::string, int32_t>> finished;
    const engine::HandlerId heard = StationRounds::OnRoundFinished.Add(
        [&](const std::string& board, int32_t score) { finished.emplace_back(board, score); });
    Ref<SceneObject> hoop = SceneObject::Create("Hoop Net");
    hoop->transform().SetPosition({0, 3, 3});
    auto& net = hoop->Add<engine::physics::BoxHull>();
    net.SetSize({0.5f, 0.1f, 0.5f});
    net.SetTrigger(true);
    auto& counter = hoop->Add<HoopTrigger>();
    ballTemplate->SetTag("Ball");
    Ref<SceneObject> panel = SceneObject::Create("Score Panel");
    auto& shows = panel->Add<UIManager>();
    shows.score = &SceneObject::Create("Score", &panel->transform())->Add<engine::ui::Label>();
    shows.time = &SceneObject::Create("Time", &panel->transform())->Add<engine::ui::Label>();
    Ref<SceneObject> court = SceneObject::Create("Ball Spot");
    auto& round = court->Add<BasketBallRound>();
    round.mode = mode;
    round.hoops = {&counter};
    round.ui = &shows;
    round.roundSeconds = 3;
    // Time spent before the first ball is not taken from the round, which still shows its full 3
    // seconds after the press.
    StepSeconds(0.5f);
    EXPECT_FALSE(round.playing);

    Press();
    Step();
    ASSERT_TRUE(round.playing);
    EXPECT_EQ(shows.time->text(), "3");
    Ref<Body> ball = mode->currentBall;
    ASSERT_TRUE(ball);
    Release();
    // Starts the ball just above the net and already falling, so it passes through in roughly 0.2
    // s.
    ball->transform().SetPosition({0, 3.6f, 3});
    ball->SetVelocity({0, -1, 0});
    StepSeconds(1.2f);
    EXPECT_EQ(counter.baskets, 1);
    EXPECT_EQ(round.score, 10);
    EXPECT_EQ(shows.score->text(), "010");
    // About 1.75 s are left here. Showing 2 means the seconds are not cut down to the whole number
    // below.
    EXPECT_EQ(shows.time->text(), "2");
    // Brings the time since the start to more than 3.2 s, past the end of the round.
    StepSeconds(2);
    EXPECT_FALSE(round.playing);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], (std::pair<std::string, int32_t>{"basketball", 10}));

    // Raises the hoop's count directly, without a ball, to show that a finished round no longer
    // turns baskets into points or reports again.
    ++counter.baskets;
    StepSeconds(0.5f);
    EXPECT_EQ(round.score, 10);
    EXPECT_EQ(finished.size(), 1u);
    // The handler refers to the local list, while the event is static and outlives this test.
    StationRounds::OnRoundFinished.Remove(heard);
}

}  // namespace
}  // namespace Tovak::Quadrel
