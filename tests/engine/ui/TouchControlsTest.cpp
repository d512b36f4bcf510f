#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/ui/TouchControls.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::ui::test {
namespace {

using input::Input;
using input::VirtualInput;

class TouchControls_ : public UiTest {
protected:
    // The stick covers 40..280 on both axes (centre 160, 160; a full push 120 pixels out);
    // on the 800 x 600 screen the jump button is at 600..760 x 140..300, the crouch button at
    // 400..560 x 40..200.
    void Make(PlatformKind platform = PlatformKind::Android) {
        Platform::SetCurrent(platform);
        controls = TouchControls::Build(Root());
        Step();  // laid out, and the first frame decided whether they show
    }
    static glm::vec2 StickValue() { return {Input::Axis("Horizontal"), Input::Axis("Vertical")}; }

    TouchControls controls;
};

TEST_F(TouchControls_, DraggingTheStickMovesTheAxesWithinACircle) {
    Make();
    ASSERT_TRUE(controls.stick->IsRunning());
    struct Point {
        glm::vec2 at;
        glm::vec2 value;
    };
    const Point path[] = {
        {{165, 160}, {0, 0}},       // inside the dead zone
        {{220, 160}, {0.5f, 0}},
        {{280, 160}, {1, 0}},
        {{400, 160}, {1, 0}},       // past the edge: still full, the finger keeps the stick
        {{160, 40}, {0, -1}},
        {{280, 280}, {0.7071f, 0.7071f}},  // diagonal: no stronger than straight
    };
    std::vector<glm::vec2> points;
    for (const Point& p : path) points.push_back(p.at);
    device->Now().TouchPath(3, points);
    for (const Point& p : path) {
        Step();
        EXPECT_NEAR(StickValue().x, p.value.x, 1e-3f) << p.at.x << "," << p.at.y;
        EXPECT_NEAR(StickValue().y, p.value.y, 1e-3f) << p.at.x << "," << p.at.y;
    }
    // The knob follows: a full push up-right puts it 120 pixels along the diagonal.
    EXPECT_NEAR(glm::length(controls.stick->knob->anchorOffset() - glm::vec2(84.85f, 84.85f)), 0, 0.1f);
    Step();  // lifted
    EXPECT_FALSE(controls.stick->IsHeld());
    EXPECT_FALSE(VirtualInput::HasAxis("Horizontal"));
    EXPECT_EQ(StickValue(), glm::vec2(0.0f));
    EXPECT_EQ(controls.stick->knob->anchorOffset(), glm::vec2(0.0f));
}

TEST_F(TouchControls_, AFingerLandingElsewhereOrSlidingInDoesNotTakeTheStick) {
    Make();
    device->Now().TouchPath(1, {{500, 400}, {300, 200}, {160, 160}, {250, 160}});
    StepFrames(5);
    EXPECT_FALSE(controls.stick->IsHeld());
    EXPECT_EQ(StickValue(), glm::vec2(0.0f));
}

TEST_F(TouchControls_, OneThumbSteersWhileTheOtherJumps) {
    Make();
    device->Now().TouchPath(1, std::vector<glm::vec2>(8, glm::vec2(280, 160)));
    device->Now().Then(2).TouchPath(2, {{680, 220}, {680, 220}, {680, 220}});
    Step();
    EXPECT_NEAR(StickValue().x, 1, 1e-3f);
    int pressedFrames = 0, heldFrames = 0;
    bool released = false;
    for (int i = 0; i < 6; ++i) {
        Step();
        pressedFrames += Input::ButtonPressed("Jump");
        heldFrames += Input::ButtonHeld("Jump");
        released |= Input::ButtonReleased("Jump");
        EXPECT_NEAR(StickValue().x, 1, 1e-3f) << i;  // the stick keeps its own finger
    }
    EXPECT_EQ(pressedFrames, 1);
    EXPECT_EQ(heldFrames, 3);
    EXPECT_TRUE(released);
    EXPECT_FALSE(Input::ButtonHeld("Crouch"));
}

TEST_F(TouchControls_, TheCrouchButtonIsHeldWhileTheFingerStays) {
    Make();
    device->Now().TouchPath(4, std::vector<glm::vec2>(5, glm::vec2(480, 120)));
    Step();
    for (int i = 0; i < 4; ++i) {
        Step();
        EXPECT_TRUE(Input::ButtonHeld("Crouch")) << i;
    }
    StepFrames(2);
    EXPECT_FALSE(Input::ButtonHeld("Crouch"));
}

TEST_F(TouchControls_, HiddenWithoutATouchScreenAndTheKeysStillSpeak) {
    Make(PlatformKind::Linux);
    EXPECT_FALSE(controls.stick->IsRunning());
    EXPECT_FALSE(controls.jump->IsRunning());
    EXPECT_FALSE(controls.crouch->IsRunning());
    device->Now().Press(input::Key::D);
    StepFrames(20);
    EXPECT_NEAR(StickValue().x, 1, 1e-3f);
}

TEST_F(TouchControls_, SwitchedOffMidPushTheAxesAndButtonsLetGo) {
    Make();
    device->Now().TouchPath(1, std::vector<glm::vec2>(10, glm::vec2(280, 160)));
    device->Now().TouchPath(2, std::vector<glm::vec2>(10, glm::vec2(680, 220)));
    StepFrames(2);
    ASSERT_NEAR(StickValue().x, 1, 1e-3f);
    ASSERT_TRUE(Input::ButtonHeld("Jump"));
    controls.root->Activate(false);
    EXPECT_EQ(StickValue(), glm::vec2(0.0f));
    EXPECT_FALSE(Input::ButtonHeld("Jump"));
}

TEST_F(TouchControls_, TheMouseWorksTheStickWhereNoFingerIsDown) {
    Make();
    device->Now().Drag({160, 160}, {160, 280}, 3);
    StepFrames(4);
    EXPECT_NEAR(StickValue().y, 1, 1e-3f);
    StepFrames(2);
    EXPECT_EQ(StickValue(), glm::vec2(0.0f));
}

}  // namespace
}  // namespace engine::ui::test
