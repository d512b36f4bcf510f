/*
 * Plays scripted key, mouse, touch and screen events and checks what Input reports in each frame.
 * The fixture installs a ScriptedDevice before the test body runs; a test writes events for
 * numbered frames and then steps, the first Step being frame 0. What Input answers is the state
 * taken over in the latest Step, so events show up after a step and not when they are scripted.
 * The last tests cover the virtual layer, device properties and scripts written too late.
 */
#include <memory>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/input/VirtualInput.h"
#include "tests/support/Harness.h"

namespace engine::input {
namespace {

class InputTest : public test::EngineTest {
protected:
    InputTest() : device(std::make_shared<ScriptedDevice>()) { Input::UseDevice(device); }
    std::shared_ptr<ScriptedDevice> device;
};

TEST_F(InputTest, KeyEdgesHoldForTheirFrameOnly) {
    // Then(2) counts from the previous entry, so the release falls on frame 3. Tap presses Tab in
    // frame 5 and releases it in frame 6.
    device->At(1).Press(Key::A).Then(2).Release(Key::A).At(5).Tap(Key::Tab);
    // The columns pressed and released are true for one frame at the change, while held lasts from
    // the press until the release. AnyPressed follows the press as well: a key that is merely held
    // does not count in frame 2.
    struct Row { bool pressed, held, released, any; };
    const Row rows[] = {
        {false, false, false, false},  // 0
        {true, true, false, true},     // 1
        {false, true, false, false},   // 2
        {false, false, true, false},   // 3
        {false, false, false, false},  // 4
    };
    for (int frame = 0; frame < 5; ++frame) {
        Step();
        SCOPED_TRACE(frame);
        EXPECT_EQ(Input::Pressed(Key::A), rows[frame].pressed);
        EXPECT_EQ(Input::Held(Key::A), rows[frame].held);
        EXPECT_EQ(Input::Released(Key::A), rows[frame].released);
        EXPECT_EQ(Input::AnyPressed(), rows[frame].any);
    }
    Step();
    EXPECT_TRUE(Input::Pressed(Key::Tab));
    EXPECT_TRUE(Input::ButtonPressed("Submit") == false);
    Step();
    EXPECT_TRUE(Input::Released(Key::Tab));
}

TEST_F(InputTest, TypedTextMouseAndWheelArriveOnTheirFrame) {
    // Click spreads over two frames, pressing in this one and releasing in the next. Text and
    // wheel movement belong to one frame and are back to nothing in the following one.
    device->At(0).Type("hé").Click({10, 20}).Wheel({0, 2});
    Step();
    EXPECT_EQ(Input::TypedText(), "hé");
    EXPECT_TRUE(Input::MousePressed(0));
    EXPECT_EQ(Input::MousePosition(), glm::vec2(10, 20));
    EXPECT_EQ(Input::Wheel(), glm::vec2(0, 2));
    Step();
    EXPECT_EQ(Input::TypedText(), "");
    EXPECT_TRUE(Input::MouseReleased(0));
    EXPECT_FALSE(Input::MouseHeld(0));
    EXPECT_EQ(Input::Wheel(), glm::vec2(0));
    EXPECT_FALSE(Input::MousePressed(7));  // no such button: false, not a crash
}

TEST_F(InputTest, TouchPathGoesThroughEveryPhaseWithDeltas) {
    // The path uses one point per frame: it begins at frame 0, moves by 5 at frame 1, repeats its
    // point at frame 2, which makes it stationary, and ends at frame 3, one frame after the last
    // point.
    device->At(0).TouchPath(4, {{0, 0}, {5, 0}, {5, 0}});
    device->At(1).TouchPath(9, {{50, 50}});
    // Touch 9 starts and is cancelled in the same frame. It is still reported once, as Cancelled,
    // and is gone in the next.
    device->At(1).CancelTouch(9);
    using P = TouchPoint::Phase;
    Step();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::Touches()[0].phase, P::Began);
    Step();
    ASSERT_NE(Input::FindTouch(4), nullptr);
    EXPECT_EQ(Input::FindTouch(4)->phase, P::Moved);
    EXPECT_EQ(Input::FindTouch(4)->delta, glm::vec2(5, 0));
    ASSERT_NE(Input::FindTouch(9), nullptr);
    EXPECT_EQ(Input::FindTouch(9)->phase, P::Cancelled);
    Step();
    // FindTouch is called again after each Step rather than keeping the pointer, since the list of
    // touches changes from frame to frame.
    EXPECT_EQ(Input::FindTouch(4)->phase, P::Stationary);
    EXPECT_EQ(Input::FindTouch(9), nullptr);
    Step();
    EXPECT_EQ(Input::FindTouch(4)->phase, P::Ended);
    Step();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, KeyAxisRisesWithSensitivityAndFallsWithGravity) {
    // The numbers are sensitivity 5, gravity 10 and dead zone 0.05. With steps of 0.02 seconds,
    // holding the key adds 5 * 0.02 = 0.1 a frame up to 0.3, and letting go takes off 10 * 0.02 =
    // 0.2, leaving 0.1. Pressing the opposite key then brings -0.1 within one frame.
    Input::DefineAxis({"Steer", AxisSettings::Source::Keys, {Key::Right}, {Key::Left}, 5.0f, 10.0f, 0.05f});
    device->At(0).Press(Key::Right).At(3).Release(Key::Right).At(4).Press(Key::Left);
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.1f, -0.1f};
    for (float e : expected) {
        Step(0.02f);
        EXPECT_NEAR(Input::Axis("Steer"), e, 1e-5f);
    }
    // The raw value skips the smoothing and jumps straight to the end of the range.
    EXPECT_EQ(Input::AxisRaw("Steer"), -1.0f);
    EXPECT_EQ(Input::Axis("No such axis"), 0.0f);
}

TEST_F(InputTest, DeadZoneReadsSmallValuesAsZero) {
    Input::DefineAxis({"Slow", AxisSettings::Source::Keys, {Key::Up}, {}, 1.0f, 1.0f, 0.05f});
    device->At(0).Press(Key::Up);
    Step(0.02f);
    // The value has risen to 0.02, which is below the dead zone of 0.05 and reads as 0. It keeps
    // growing underneath: 0.04 seconds later it reads 0.06, neither restarted nor reduced by the
    // dead zone.
    EXPECT_EQ(Input::Axis("Slow"), 0.0f);
    Step(0.04f);
    EXPECT_NEAR(Input::Axis("Slow"), 0.06f, 1e-5f);
}

TEST_F(InputTest, VirtualLayerStandsForTheDevice) {
    // Virtual values are clamped to the axis range, so 3 reads as 1. Like device events, they take
    // effect with the next Step and go through the same pressed, held and released sequence.
    VirtualInput::SetAxis("Horizontal", 3.0f);
    VirtualInput::PressButton("Jump");
    Step();
    EXPECT_EQ(Input::Axis("Horizontal"), 1.0f);
    EXPECT_TRUE(Input::ButtonPressed("Jump"));
    EXPECT_TRUE(Input::ButtonHeld("Jump"));
    Step();
    EXPECT_FALSE(Input::ButtonPressed("Jump"));
    EXPECT_TRUE(Input::ButtonHeld("Jump"));
    VirtualInput::ReleaseButton("Jump");
    VirtualInput::ReleaseAxis("Horizontal");
    Step();
    EXPECT_TRUE(Input::ButtonReleased("Jump"));
    EXPECT_EQ(Input::Axis("Horizontal"), 0.0f);
}

TEST_F(InputTest, ScreenSizeAndOrientationComeFromTheDevice) {
    device->At(1).SetScreen({800, 1280}, 320).SetOrientation(Orientation::Portrait);
    Step();
    // The new screen is scripted for frame 1, so frame 0 still shows the device's initial size.
    EXPECT_EQ(Input::ScreenSize(), glm::ivec2(1280, 720));
    Step();
    EXPECT_EQ(Input::ScreenSize(), glm::ivec2(800, 1280));
    EXPECT_EQ(Input::Dpi(), 320.0f);
    EXPECT_EQ(Input::DeviceOrientation(), Orientation::Portrait);
}

TEST_F(InputTest, ScriptWrittenForAPastFramePlaysNext) {
    StepFrames(3);
    // Frame 0 is already over. The event is played in the next frame rather than lost, and the
    // script then counts as finished.
    device->At(0).Press(Key::Space);
    Step();
    EXPECT_TRUE(Input::Pressed(Key::Space));
    EXPECT_TRUE(device->Finished());
}

}  // namespace
}  // namespace engine::input
