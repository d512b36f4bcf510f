/*
 * Runs the camera manager in a small scene and checks which view is on, how the archery zoom
 * moves, how long the manager waits around the target view and how its current and previous camera
 * records change. The fixture wires the views into the manager and lets one frame start it. A test
 * then switches views through the manager and steps, and the director blends to the view that is
 * on with the highest rank. Time is simulated in frames of 0.02 s, so durations are counted in
 * frames. The last test looks up the camera components by name in the type registry.
 */
#include <memory>

#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/camera/OrbitBody.h"
#include "engine/camera/ShoulderBody.h"
#include "engine/camera/ViewDirector.h"
#include "engine/camera/Viewpoint.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "tests/support/Harness.h"
#include "world/CameraManager.h"
#include "world/CustomStaticCamera.h"

namespace Tovak::Quadrel {
namespace {

using engine::Ref;
using engine::SceneObject;
using namespace engine::camera;

// A school scene's cameras: the main camera with its director (half-second eased
// transitions), the follow orbit, the archery aiming and target views and the basketball
// views, ranked so that whichever the manager switches on is the one shown.
class CameraManagerTest : public engine::test::EngineTest {
protected:
    CameraManagerTest() {
        device = std::make_shared<engine::input::ScriptedDevice>();
        // Input is static, so the scripted device serves the whole process until the destructor
        // resets it.
        engine::input::Input::UseDevice(device);
        Ref<SceneObject> mainObject = SceneObject::Create("Main Camera");
        mainObject->SetTag("MainCamera");
        mainCamera = &mainObject->Add<Camera>();
        director = &mainObject->Add<ViewDirector>();
        director->transition = {TransitionStyle::Eased, 0.5f};
        player = SceneObject::Create("Player");

        Viewpoint& follow = View("FollowCam", 10);
        follow.sceneObject().Add<OrbitBody>();
        Viewpoint& aim = View("ArcheryCam", 20);
        // The zoom tests count on an aiming view that begins at 60 and at distance 0; other values
        // here would change their numbers.
        aim.lens.verticalAngle = 60;
        aim.sceneObject().Add<ShoulderBody>().distance = 0;
        Ref<SceneObject> managerObject = SceneObject::Create("CameraManager");
        manager = &managerObject->Add<CameraManager>();
        // The fields are filled before the Step() that ends this constructor, because the
        // manager's start already acts on the views: afterwards only the follow camera is on.
        manager->followCam = &follow;
        manager->archeryCam = &aim;
        manager->archeryTargetCam = &View("ArcheryTargetCam", 30);
        manager->basketBallCam = &View("BasketBallCam", 20);
        manager->basketBallTargetCam = &View("BasketBallTargetCam", 30);
        // Asked through a callback, so a test draws or drops the arrow by setting arrowDrew and
        // need not touch the manager.
        manager->archeryArrowDrew = [this] { return arrowDrew; };
        manager->SetTarget(player->transform());
        Step();  // the manager's start
    }
    ~CameraManagerTest() override { engine::input::Input::Reset(); }

public:
    // Public because WaitsAllTheWay is a free function and cannot reach the protected Step().
    void StepOnce() { Step(); }

protected:

    // Uses the rank as the x position too, so views of different rank stand apart: the follow
    // camera at 10, the aiming view at 20 and its target view at 30.
    Viewpoint& View(const char* name, int rank) {
        Ref<SceneObject> o = SceneObject::Create(name);
        o->transform().SetPosition({static_cast<float>(rank), 0, 0});
        Viewpoint& v = o->Add<Viewpoint>();
        v.rank = rank;
        return v;
    }
    static bool On(const Ref<Viewpoint>& v) { return v->sceneObject().IsSwitchedOn(); }
    static SceneObject* Of(const Ref<Viewpoint>& v) { return &v->sceneObject(); }
    // Steps until the director has finished its transition.
    void Settle() {
        // Takes at least one step, since a switch just made has not yet reached the director and
        // InTransition() could still be false. The limit of 100 frames, 2 s against a transition
        // of half a second, keeps a stuck transition from hanging the test.
        for (int i = 0; i < 100 && (i == 0 || director->InTransition()); ++i) Step();
    }

    std::shared_ptr<engine::input::ScriptedDevice> device;
    Camera* mainCamera = nullptr;
    ViewDirector* director = nullptr;
    Ref<SceneObject> player;
    CameraManager* manager = nullptr;
    bool arrowDrew = false;
};

TEST_F(CameraManagerTest, StartsOnTheFollowCameraWithTheArcheryViewsTaken) {
    EXPECT_EQ(CameraManager::Instance(), manager);
    EXPECT_EQ(manager->camBrain.Get(), director);
    EXPECT_EQ(manager->archeryCamBodyTrans.Get(), manager->archeryCam->Find<ShoulderBody>());
    EXPECT_FLOAT_EQ(manager->archeryFOV, 60);
    EXPECT_FALSE(manager->archeryMode);
    EXPECT_TRUE(On(manager->followCam));
    for (const auto* off : {&manager->archeryCam, &manager->archeryTargetCam, &manager->basketBallCam,
                            &manager->basketBallTargetCam})
        EXPECT_FALSE(On(*off)) << (*off)->sceneObject().name();
    EXPECT_EQ(manager->currentActCam.Get(), Of(manager->followCam));
    // Null until the first switch, which is why SwitchBackCam(false) has nowhere to go right after
    // the start.
    EXPECT_EQ(manager->prevActCam.Get(), nullptr);
    EXPECT_EQ(director->LiveViewpoint(), manager->followCam.Get());
    // Both following views follow and face the player.
    for (const auto* v : {&manager->followCam, &manager->archeryCam}) {
        EXPECT_EQ((*v)->anchor.Get(), &player->transform());
        EXPECT_EQ((*v)->focus.Get(), &player->transform());
    }
}

TEST_F(CameraManagerTest, DrawingZoomsInOverOneAndAHalfSecondsAndReleasingZoomsBackOut) {
    manager->SwitchArcheryCam(true);
    // The transition must be over before the main camera's angle is compared with archeryFOV,
    // because during a blend it would lie between two views.
    Settle();
    ShoulderBody& body = *manager->archeryCamBodyTrans;
    // Holding the button without an arrow drawn does not zoom.
    device->Now().PressMouse(1);
    StepFrames(10);
    EXPECT_FLOAT_EQ(manager->archeryZoom, 0);
    EXPECT_FLOAT_EQ(manager->archeryFOV, 60);

    // The button is still held from above, so the arrow is the one condition that was lacking.
    arrowDrew = true;
    float fov = manager->archeryFOV;
    for (int frame = 1; frame <= 75; ++frame) {  // 1.5 s
        Step(0.02f);
        // The distance moves evenly by one unit per second: -0.02 after the first frame, -1 after
        // the fiftieth and -1.5 after the last. The angle moves by a share of what is left, so it
        // slows down and stays above 30; its gap of 30 shrinks to about 0.3 in the same time.
        EXPECT_NEAR(manager->archeryZoom, -0.02f * static_cast<float>(frame), 1e-4f) << frame;
        EXPECT_LT(manager->archeryFOV, fov) << frame;  // gliding down, never past the limit
        EXPECT_GT(manager->archeryFOV, 30) << frame;
        fov = manager->archeryFOV;
        EXPECT_FLOAT_EQ(body.distance, manager->archeryZoom);
        EXPECT_FLOAT_EQ(manager->archeryTargetCam->lens.verticalAngle, manager->archeryFOV);
        EXPECT_FLOAT_EQ(mainCamera->verticalAngle, manager->archeryFOV);  // what the child sees
    }
    EXPECT_NEAR(manager->archeryZoom, -1.5f, 1e-4f);
    EXPECT_LT(manager->archeryFOV, 30.5f);  // 60 → about 30.3 at three per second
    // Three more frames would reach -1.56 without the limit.
    StepFrames(3);
    EXPECT_FLOAT_EQ(manager->archeryZoom, -1.5f);
    EXPECT_FLOAT_EQ(body.distance, -1.5f);

    // Released: back to 0 and 60 while the aiming view stays on.
    device->Now().ReleaseMouse(1);
    // The way back mirrors the way in: the distance is at 0 after 1.5 s, while the angle still
    // lacks about 0.3 and needs the further 3 s to come within a thousandth of 60.
    StepSeconds(1.5f);
    EXPECT_NEAR(manager->archeryZoom, 0, 1e-4f);
    EXPECT_GT(manager->archeryFOV, 59.5f);
    StepSeconds(3);
    EXPECT_FLOAT_EQ(manager->archeryZoom, 0);
    EXPECT_FLOAT_EQ(body.distance, 0);
    EXPECT_NEAR(manager->archeryFOV, 60, 1e-3f);

    // Off the aiming view the zoom stays where it was.
    device->Now().PressMouse(1);
    // Button and arrow would both still ask for a zoom, so leaving the aiming view is the only
    // thing that stops it.
    manager->SwitchArcheryCam(false);
    StepFrames(10);
    EXPECT_FLOAT_EQ(manager->archeryZoom, 0);
}

TEST_F(CameraManagerTest, ClampsTakeEffectAtTheNextZoom) {
    manager->SwitchArcheryCam(true);
    Step();
    // Both values lie beyond their limits of -1.5 and 30. With both speeds at 0 nothing but the
    // clamp can change them. The first frame hands -4 to the body and then clamps the field; the
    // second hands over -1.5. A value set from outside can therefore show for one frame.
    manager->archeryZoom = -4;
    manager->archeryFOV = 10;
    manager->zoomSpeed = 0;
    manager->fovSpeed = 0;
    Step();  // zooming out by nothing writes the unclamped values, then clamps
    EXPECT_FLOAT_EQ(manager->archeryCamBodyTrans->distance, -4);
    EXPECT_FLOAT_EQ(manager->archeryZoom, -1.5f);
    EXPECT_FLOAT_EQ(manager->archeryFOV, 30);
    Step();
    EXPECT_FLOAT_EQ(manager->archeryCamBodyTrans->distance, -1.5f);
    EXPECT_FLOAT_EQ(manager->archeryCam->lens.verticalAngle, 30);
}

TEST_F(CameraManagerTest, WaitsFromTheSwitchToTheTargetUntilTheTransitionBackHasEnded) {
    manager->SwitchArcheryCam(true);
    Settle();
    // One more frame after the transition, because the manager lowers its flag only on the frame
    // after the director has finished.
    Step();
    EXPECT_FALSE(manager->IsWaiting());

    manager->SwitchArcheryTargetCam();
    EXPECT_TRUE(On(manager->archeryTargetCam));
    EXPECT_FALSE(On(manager->archeryCam));
    EXPECT_EQ(manager->currentActCam.Get(), Of(manager->archeryTargetCam));
    EXPECT_EQ(manager->prevActCam.Get(), Of(manager->archeryCam));
    // 1 s on the target, then half a second back to the aiming view.
    int frames = 0;
    bool sawTransitionBack = false;
    // Ends when the flag drops; 200 frames, or 4 s, is only a guard against a flag that never
    // does.
    while (frames < 200) {
        Step();
        ++frames;
        // The blend towards the target view is a transition as well, so the destination must be
        // checked to recognise the way back.
        const bool back = director->InTransition() && director->TransitionTarget() == manager->archeryCam.Get();
        sawTransitionBack = sawTransitionBack || back;
        if (!manager->IsWaiting()) break;
    }
    EXPECT_TRUE(sawTransitionBack);
    // The flag dropped on the first frame after the transition back ended, not before.
    EXPECT_FALSE(director->InTransition());
    EXPECT_EQ(director->LiveViewpoint(), manager->archeryCam.Get());
    EXPECT_TRUE(On(manager->archeryCam));
    EXPECT_FALSE(On(manager->archeryTargetCam));
    // One second on the target, half a second of blending and one frame to notice make 1.52 s, or
    // 76 frames. The tolerance allows one frame either way.
    EXPECT_NEAR(static_cast<float>(frames) * 0.02f, 1.0f + 0.5f + 0.02f, 0.021f);
    StepFrames(5);
    EXPECT_FALSE(manager->IsWaiting());
}

// The archery mode switches from its own frame update, before or after the manager's.
template <int Order>
struct Switcher : engine::Component {
    // Places the component in the frame's update order: the tests use -100 to run ahead of the
    // manager and 100 to run behind it.
    static constexpr int kExecutionOrder = Order;
    std::function<void()> once;
    void OnFrame() override {
        // Empties `once` before the call, so the switch happens on one frame only.
        if (once) std::exchange(once, nullptr)();
    }
};

// `onTheSwitchFrame`: the switch came before the manager's update, so the flag is already up
// on that frame.
template <class S>
void WaitsAllTheWay(CameraManagerTest& test, CameraManager& manager, bool onTheSwitchFrame) {
    manager.SwitchArcheryCam(true);
    // Thirty frames are 0.6 s, enough for the half-second transition to the aiming view to end and
    // the flag to drop.
    for (int i = 0; i < 30; ++i) test.StepOnce();
    ASSERT_FALSE(manager.IsWaiting());
    S& switcher = SceneObject::Create("switcher")->Add<S>();
    switcher.once = [&manager] { manager.SwitchArcheryTargetCam(); };
    test.StepOnce();
    // When the switch comes after the manager's update, the manager first sees it on the next
    // frame, so the flag is still down here and must be up from frame 0 of the loop below.
    EXPECT_EQ(manager.IsWaiting(), onTheSwitchFrame);
    // Seventy frames are 1.4 s, which stops 0.1 s short of the end of the way back, so the flag
    // may not drop anywhere in the loop.
    for (int frame = 0; frame < 70; ++frame) {  // 1 s on the target and 0.4 s of the way back
        test.StepOnce();
        ASSERT_TRUE(manager.IsWaiting()) << frame;
    }
}

TEST_F(CameraManagerTest, WaitsWhenTheSwitchComesBeforeTheManagersFrameUpdate) {
    WaitsAllTheWay<Switcher<-100>>(*this, *manager, true);
}

TEST_F(CameraManagerTest, WaitsWhenTheSwitchComesAfterTheManagersFrameUpdate) {
    WaitsAllTheWay<Switcher<100>>(*this, *manager, false);
}

TEST_F(CameraManagerTest, NotWaitingOutsideArcheryMode) {
    manager->SwitchArcheryTargetCam();
    // Forty frames are 0.8 s and cover the whole half-second blend to the target view, so a
    // running transition alone must not raise the flag.
    for (int frame = 0; frame < 40; ++frame) {
        Step();
        EXPECT_FALSE(manager->IsWaiting());
    }
}

TEST_F(CameraManagerTest, SwitchPairsLeaveBothRecordsOnTheirCameraAndSwitchBackGoesOneStep) {
    struct Case {
        const char* name;
        std::function<void(bool)> toggle;
        Ref<Viewpoint> cam;
    };
    const Case cases[] = {
        {"basketball", [this](bool on) { manager->SwitchBasketBallCam(on); }, manager->basketBallCam},
        {"archery", [this](bool on) { manager->SwitchArcheryCam(on); }, manager->archeryCam},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forces the follow camera, so both cases begin from the same view whatever the records
        // say.
        manager->SwitchBackCam(true);
        Step();
        const Ref<Viewpoint>& cam = c.cam;
        c.toggle(true);
        EXPECT_TRUE(On(cam));
        EXPECT_FALSE(On(manager->followCam));
        EXPECT_EQ(manager->currentActCam.Get(), Of(cam));
        EXPECT_EQ(manager->prevActCam.Get(), Of(manager->followCam));
        c.toggle(false);
        EXPECT_TRUE(On(manager->followCam));
        EXPECT_FALSE(On(cam));
        // Switching off records the camera being left as both current and previous, not the follow
        // camera that is now on. That is why the step back below returns to this camera.
        EXPECT_EQ(manager->currentActCam.Get(), Of(cam));
        EXPECT_EQ(manager->prevActCam.Get(), Of(cam));
        manager->SwitchBackCam(false);
        EXPECT_TRUE(On(cam));
        Step();
        EXPECT_EQ(director->LiveViewpoint(), cam.Get());  // ranked above the follow camera
        // Puts both views out before the next case. They share rank 20, so one left on would
        // compete with the other.
        manager->SwitchArcheryCam(false);
        manager->basketBallCam->sceneObject().Activate(false);
    }
    EXPECT_FALSE(On(manager->basketBallTargetCam));
}

TEST_F(CameraManagerTest, FixedCamerasSwitchInAndBack) {
    Ref<SceneObject> fixed = SceneObject::Create("Hall Camera");
    // Above every other view here, the highest of which has 30, so it is the one shown whenever it
    // is on.
    fixed->Add<Viewpoint>().rank = 50;
    Ref<SceneObject> triggerObject = SceneObject::Create("Hall Trigger");
    CustomStaticCamera& trigger = triggerObject->Add<CustomStaticCamera>();
    trigger.staticCam = fixed;
    Step();
    EXPECT_FALSE(fixed->IsSwitchedOn());  // kept off until switched to

    trigger.SetCam(false, false);
    EXPECT_TRUE(fixed->IsSwitchedOn());
    EXPECT_FALSE(On(manager->followCam));
    EXPECT_EQ(manager->currentActCam.Get(), fixed.Get());
    EXPECT_EQ(manager->prevActCam.Get(), Of(manager->followCam));

    // The first argument asks to go back and the second forces the follow camera. A single step
    // back swaps the two records, so the next step returns to the fixed camera.
    trigger.SetCam(true, false);  // back one step: the follow camera
    EXPECT_TRUE(On(manager->followCam));
    EXPECT_FALSE(fixed->IsSwitchedOn());
    EXPECT_EQ(manager->currentActCam.Get(), Of(manager->followCam));
    EXPECT_EQ(manager->prevActCam.Get(), fixed.Get());

    manager->SwitchBackCam(false);  // and one step again: the fixed camera
    EXPECT_TRUE(fixed->IsSwitchedOn());
    EXPECT_FALSE(On(manager->followCam));

    manager->SwitchArcheryCam(true);
    // Put out by hand first, so that SwitchCustomCam has to switch it on again. The aiming view
    // was the last one before it, and a single step back would lead there; the forced return must
    // skip it.
    fixed->Activate(false);
    manager->SwitchCustomCam(fixed.Get());
    trigger.SetCam(true, true);  // forced: the follow camera, whatever came before
    EXPECT_TRUE(On(manager->followCam));
    EXPECT_FALSE(fixed->IsSwitchedOn());
}

TEST_F(CameraManagerTest, SwitchingToNoCameraChangesNothing) {
    Ref<SceneObject> triggerObject = SceneObject::Create("Empty Trigger");
    CustomStaticCamera& trigger = triggerObject->Add<CustomStaticCamera>();
    Step();
    // staticCam was never set, so the manager is asked to switch to no camera. It warns and leaves
    // both the view and the current record as they were.
    trigger.SetCam(false, false);  // its fixed camera is absent
    EXPECT_TRUE(On(manager->followCam));
    EXPECT_EQ(manager->currentActCam.Get(), Of(manager->followCam));
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "SwitchCustomCam"));
    manager->SwitchBackCam(false);  // nothing came before the follow camera
    EXPECT_TRUE(On(manager->followCam));
    EXPECT_TRUE(Logged(engine::LogLevel::Warning, "SwitchBackCam"));
}

TEST_F(CameraManagerTest, TheTargetViewLastsItsDurationThenAimingResumes) {
    manager->SwitchArcheryCam(true);
    Settle();
    manager->SwitchArcheryTargetCam();
    // 49 frames, just short of the second that the target view lasts. The two frames after it pass
    // that limit, so the test does not depend on which exact frame reaches 1 s.
    StepSeconds(0.98f);
    EXPECT_TRUE(On(manager->archeryTargetCam));
    StepFrames(2);
    EXPECT_TRUE(On(manager->archeryCam));
    EXPECT_FALSE(On(manager->archeryTargetCam));
    EXPECT_FALSE(On(manager->followCam));
    EXPECT_EQ(manager->currentActCam.Get(), Of(manager->archeryCam));
    // The return to aiming records the target view as the previous one, unlike switching a view
    // off, which leaves both records on the same camera.
    EXPECT_EQ(manager->prevActCam.Get(), Of(manager->archeryTargetCam));
    EXPECT_TRUE(manager->archeryMode);
}

}  // namespace
}  // namespace Tovak::Quadrel

namespace Tovak::Quadrel {
namespace {

// Scene files make the camera components by name and set their fields through the registry.
TEST(CameraComponentNames, AreKnownByNameWithTheirFields) {
    for (const char* name : {"CameraManager", "CustomStaticCamera", "CameraAxisInput", "LookAtCamera", "Viewpoint",
                             "OrbitBody", "ShoulderBody", "ViewDirector"})
        EXPECT_NE(engine::ComponentType::Find(name), nullptr) << name;
    const engine::ComponentType& type = *engine::ComponentType::Find("CameraManager");
    auto made = type.Create();
    ASSERT_TRUE(made);
    // Points into the object just made, so it is valid only while `made` lives.
    float* zoom = type.FieldOf<float>(*made, "maxArcheryZoom");
    ASSERT_NE(zoom, nullptr);
    // The field holds the limit as a positive number, while the zoom itself runs from 0 down to
    // -1.5.
    EXPECT_FLOAT_EQ(*zoom, 1.5f);
    EXPECT_NE(type.FindField("basketBallTargetCam"), nullptr);
    const engine::ComponentType& orbit = *engine::ComponentType::Find("OrbitBody");
    // `turn` groups values of its own, such as speed and value, so it has to be registered as a
    // record and not as a single number.
    EXPECT_EQ(orbit.FindField("turn")->type, engine::FieldType::Record);
}

}  // namespace
}  // namespace Tovak::Quadrel
