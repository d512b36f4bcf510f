/*
 * Checks which way a LookAtCamera turns its object after one Step. The fixture places a camera
 * tagged "MainCamera" at (3, 4, 0), and each test makes labels with chosen flags, steps, then
 * compares their axes with the direction to the camera. Later tests move that shared camera
 * between steps.
 */
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/core/SceneObject.h"
#include "tests/support/Harness.h"
#include "world/LookAtCamera.h"

namespace Tovak::Quadrel {
namespace {

using engine::Ref;
using engine::SceneObject;

void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class LookAtCameraTest : public engine::test::EngineTest {
protected:
    LookAtCameraTest() {
        camera = SceneObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->Add<engine::camera::Camera>();
        camera->transform().SetPosition({3, 4, 0});
    }
    LookAtCamera& Label(bool zeroY, bool invert) {
        Ref<SceneObject> o = SceneObject::Create("Name Label");
        LookAtCamera& l = o->Add<LookAtCamera>();
        l.zeroY = zeroY;
        l.invert = invert;
        // The local Ref ends here, so callers rely on something else keeping the object alive.
        return l;
    }
    Ref<SceneObject> camera;
};

TEST_F(LookAtCameraTest, FacesTheCameraUprightOrAwayAsAsked) {
    struct Case {
        bool zeroY, invert;
        glm::vec3 forward;
    };
    // With zeroY the direction (3, 4, 0) loses its height and normalises to (1, 0, 0); invert
    // negates the result.
    const Case cases[] = {
        {false, false, glm::normalize(glm::vec3(3, 4, 0))},
        {true, false, {1, 0, 0}},  // about the vertical axis only
        {false, true, -glm::normalize(glm::vec3(3, 4, 0))},
        {true, true, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zeroY " << c.zeroY << " invert " << c.invert);
        LookAtCamera& label = Label(c.zeroY, c.invert);
        Step();
        // No test assigns camTransform, so the component must have found the camera itself.
        EXPECT_EQ(label.camTransform.Get(), &camera->transform());
        ExpectNear(label.transform().Forward(), c.forward);
        if (c.zeroY) ExpectNear(label.transform().Up(), {0, 1, 0});
        // Right side up: its right axis stays level.
        EXPECT_NEAR(label.transform().Right().y, 0, 1e-4f);
    }
}

TEST_F(LookAtCameraTest, UprightLabelsFollowTheCameraRoundAndKeepTheirTurnRightBelowIt) {
    LookAtCamera& label = Label(true, false);
    for (float degrees : {0.0f, 90.0f, 200.0f, 300.0f}) {
        const float a = glm::radians(degrees);
        // Sine on x and cosine on z make the angle a yaw from +z: 90 puts the camera at (5, 7, 0).
        camera->transform().SetPosition({std::sin(a) * 5, 7, std::cos(a) * 5});
        Step();
        const glm::vec3 euler = label.transform().EulerAngles();
        EXPECT_NEAR(euler.x, 0, 1e-3f);
        EXPECT_NEAR(euler.z, 0, 1e-3f);
        // Whole turns cancel: a reported -160 for 200 differs by -360, whose remainder is 0.
        EXPECT_NEAR(std::remainder(euler.y - degrees, 360.0f), 0, 1e-2f) << degrees;
    }
    // The loop's last pass left this at 300 degrees.
    const glm::quat before = label.transform().Rotation();
    camera->transform().SetPosition({0, 9, 0});  // straight above: no way to face it upright
    Step();
    // q and -q are the same rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(label.transform().Rotation(), before)), 1, 1e-6f);
}

TEST_F(LookAtCameraTest, LooksStraightUpWithoutZeroY) {
    LookAtCamera& label = Label(false, false);
    camera->transform().SetPosition({0, 9, 0});
    Step();
    // Only forward is compared, since looking straight up leaves the roll open.
    ExpectNear(label.transform().Forward(), {0, 1, 0});
}

}  // namespace
}  // namespace Tovak::Quadrel
