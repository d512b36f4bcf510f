/*
 * Feeds values into the virtual input and reads them back through CameraAxes, which an added
 * CameraAxisInput takes over once it has started. Its mapped axes come back multiplied by its
 * sensitivity, and other names come back unchanged. Both the input values and the axis source are
 * shared by the whole process.
 */
#include <gtest/gtest.h>

#include "engine/camera/CameraAxes.h"
#include "engine/camera/OrbitBody.h"
#include "engine/camera/ViewDirector.h"
#include "engine/camera/Viewpoint.h"
#include "engine/core/SceneObject.h"
#include "engine/input/VirtualInput.h"
#include "tests/support/Harness.h"
#include "world/CameraAxisInput.h"

namespace Tovak::Quadrel {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::camera::CameraAxes;
using engine::input::VirtualInput;

class CameraAxisInputTest : public engine::test::EngineTest {
protected:
    // Clears what outlives the scene, so the next test starts with no virtual input and the
    // engine's own axes.
    ~CameraAxisInputTest() override {
        VirtualInput::Clear();
        CameraAxes::UseEngineAxes();
    }
};

TEST_F(CameraAxisInputTest, TheMouseAxesReadThreeTimesTheVirtualInputAndOthersPassThrough) {
    Ref<SceneObject> controls = SceneObject::Create("Touch Controls");
    controls->Add<CameraAxisInput>();
    VirtualInput::SetAxis("Mouse X", 0.25f);
    VirtualInput::SetAxis("Mouse Y", -0.5f);
    VirtualInput::SetAxis("Horizontal", 0.5f);
    EXPECT_FLOAT_EQ(CameraAxes::Value("Mouse X"), 0.25f);  // not started yet: the engine's axes
    Step();
    EXPECT_FLOAT_EQ(CameraAxes::Value("Mouse X"), 0.75f);
    EXPECT_FLOAT_EQ(CameraAxes::Value("Mouse Y"), -1.5f);
    EXPECT_FLOAT_EQ(CameraAxes::Value("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(CameraAxes::Value("Unknown"), 0);

    // The orbit view turns at three times the touch input.
    SceneObject::Create("Main Camera")->Add<engine::camera::ViewDirector>();
    Ref<SceneObject> view = SceneObject::Create("Follow Cam");
    view->Add<engine::camera::Viewpoint>();
    auto& orbit = view->Add<engine::camera::OrbitBody>();
    orbit.turn.speed = 100;
    orbit.turn.value = 0;
    StepFrames(10);
    // Ten frames of 0.02 s make 0.2 s, so the view turns by 0.75 * 100 * 0.2 = 15.
    EXPECT_NEAR(orbit.turn.value, 0.75f * 100 * 0.2f, 1e-3f);
}

TEST_F(CameraAxisInputTest, TheLastStartedAnswersAndAGoneOneHandsBackToTheEngineAxes) {
    Ref<SceneObject> first = SceneObject::Create("First");
    first->Add<CameraAxisInput>();
    Step();
    Ref<SceneObject> second = SceneObject::Create("Second");
    CameraAxisInput& axes = second->Add<CameraAxisInput>();
    // Both fields are set before the Step() that starts the component. Look X then reads 0.5 * 5 =
    // 2.5, and the plain 0.5 again once the object is destroyed.
    axes.TouchSensitivityX = 5;
    axes.TouchXInputMapTo = "Look X";
    Step();
    VirtualInput::SetAxis("Look X", 0.5f);
    VirtualInput::SetAxis("Mouse X", 0.5f);
    EXPECT_FLOAT_EQ(CameraAxes::Value("Look X"), 2.5f);
    EXPECT_FLOAT_EQ(CameraAxes::Value("Mouse X"), 0.5f);  // not one of its names
    engine::DestroyNow(*second);
    EXPECT_FLOAT_EQ(CameraAxes::Value("Look X"), 0.5f);
}

}  // namespace
}  // namespace Tovak::Quadrel
