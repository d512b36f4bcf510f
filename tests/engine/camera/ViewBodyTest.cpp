#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/camera/CameraAxes.h"
#include "engine/camera/OrbitBody.h"
#include "engine/camera/ShoulderBody.h"
#include "engine/input/VirtualInput.h"
#include "tests/engine/camera/ViewTestScene.h"
#include "tests/support/Harness.h"

namespace engine::camera {
namespace {

using test::ExpectNear;
using test::MainCamera;
using test::WallProbe;

class Bodies : public engine::test::EngineTest {
protected:
    Bodies() { main = MainCamera::Make({TransitionStyle::Cut, 0}); }
    ~Bodies() override {
        input::VirtualInput::Clear();
        CameraAxes::UseEngineAxes();
        ViewObstacles::SetProbe(nullptr);
    }
    template <class Body>
    Body& Make(const char* name) {
        Ref<SceneObject> o = SceneObject::Create(name);
        view = &o->Add<Viewpoint>();
        view->anchor = &player->transform();
        return o->Add<Body>();
    }
    // Axis readings the test decides, asked by name.
    void Readings(std::map<std::string, float> values) {
        axes = std::move(values);
        CameraAxes::SetReader([this](std::string_view name) {
            auto it = axes.find(std::string(name));
            return it == axes.end() ? 0.0f : it->second;
        });
    }

    MainCamera main;
    Ref<SceneObject> player = SceneObject::Create("player");
    Viewpoint* view = nullptr;
    std::map<std::string, float> axes;
};

TEST_F(Bodies, AnOrbitGoesRoundByItsAxesWithSpeedsLimitsAndInversion) {
    OrbitBody& orbit = Make<OrbitBody>("orbit");
    orbit.catchUpSeconds = 0;
    player->transform().SetPosition({1, 0, 2});
    Step();
    // Heading 0, the middle band: behind the player on the -Z side at its height and radius.
    ExpectNear(main.object->transform().Position(), glm::vec3(1, 2.5f, 2 - 3.0f));
    // Without a focus the view faces the probe point above the anchor.
    ExpectNear(main.object->transform().Forward(), glm::normalize(glm::vec3(0, 1 - 2.5f, 3)));

    Readings({{"Mouse X", 0.5f}, {"Mouse Y", 0}});
    StepFrames(10);  // 0.2 s at 150°/s
    EXPECT_NEAR(orbit.turn.value, 30, 1e-3f);
    ExpectNear(main.object->transform().Position(),
               glm::vec3(1, 0, 2) + glm::vec3(std::sin(glm::radians(30.0f)) * 3, 2.5f, -std::cos(glm::radians(30.0f)) * 3));

    orbit.turn.invert = true;
    StepFrames(10);
    EXPECT_NEAR(orbit.turn.value, 0, 1e-3f);
    StepFrames(70);  // -210° wraps round to 150°
    EXPECT_NEAR(orbit.turn.value, 150, 1e-2f);
    orbit.turn.wrap = false;
    orbit.turn.min = -45;
    orbit.turn.max = 45;
    Step();
    EXPECT_FLOAT_EQ(orbit.turn.value, 45);  // held at the limit

    // Tilt: up to the top band, down to the bottom one, with the bands' heights and radii.
    Readings({{"Mouse Y", 1}});
    StepSeconds(1);
    EXPECT_FLOAT_EQ(orbit.tilt.value, 1);
    ExpectNear(orbit.OffsetAt(0, 1), {0, 4.5f, -1.75f});
    EXPECT_NEAR(main.object->transform().Position().y, 4.5f, 1e-4f);
    orbit.tilt.invert = true;
    StepSeconds(1);
    EXPECT_FLOAT_EQ(orbit.tilt.value, 0);
    EXPECT_NEAR(main.object->transform().Position().y, 0.4f, 1e-4f);
    // Between bands the height and radius run in a straight line.
    ExpectNear(orbit.OffsetAt(0, 0.25f), {0, (0.4f + 2.5f) / 2, -(1.3f + 3.0f) / 2});
}

TEST_F(Bodies, WithoutAReaderInstalledTheOrbitReadsTheEngineAxes) {
    OrbitBody& orbit = Make<OrbitBody>("orbit");
    input::VirtualInput::SetAxis("Mouse X", 1);
    StepFrames(5);
    EXPECT_NEAR(orbit.turn.value, 5 * 0.02f * 300, 1e-3f);
    // An axis reading that is no number leaves the view where it is.
    Readings({{"Mouse X", std::nanf("")}});
    Step();
    EXPECT_NEAR(orbit.turn.value, 30, 1e-3f);
}

TEST_F(Bodies, TheFollowedPointLagsBehindTheAnchorByItsCatchUpTime) {
    OrbitBody& orbit = Make<OrbitBody>("orbit");
    orbit.catchUpSeconds = 0.5f;
    Step();  // goes live: placed at once
    ExpectNear(main.object->transform().Position(), orbit.OffsetAt(0, 0.5f));
    player->transform().SetPosition({10, 0, 0});
    Step();
    EXPECT_GT(main.object->transform().Position().x, 0.1f);
    EXPECT_LT(main.object->transform().Position().x, 5.0f);
    StepFrames(24);  // 0.5 s in all: all but 1% of the gap closed
    EXPECT_NEAR(main.object->transform().Position().x, 9.9f, 1e-3f);
    // Going live again places it at once.
    view->sceneObject().Activate(false);
    player->transform().SetPosition({-10, 0, 0});
    view->sceneObject().Activate(true);
    Step();
    EXPECT_NEAR(main.object->transform().Position().x, -10, 1e-4f);
}

TEST_F(Bodies, OverTheShoulderSitsBehindTheShoulderAndANegativeDistanceZoomsPastIt) {
    ShoulderBody& body = Make<ShoulderBody>("aim");
    body.catchUpSeconds = 0;
    body.shoulder = {0.5f, 1.5f, 0};
    body.distance = 2;
    player->transform().SetPositionAndRotation({0, 0, 0}, FacingRotation({1, 0, 0}));  // facing +X: right is -Z
    Step();
    ExpectNear(main.object->transform().Position(), {-2, 1.5f, -0.5f});
    ExpectNear(main.object->transform().Forward(), {1, 0, 0});
    body.distance = -1.5f;
    Step();
    ExpectNear(main.object->transform().Position(), {1.5f, 1.5f, -0.5f});
    // Aimed by its focus instead when it does not face the anchor's way.
    body.faceAnchorForward = false;
    view->focus = &player->transform();
    body.distance = 2;
    Step();
    ExpectNear(main.object->transform().Forward(), glm::normalize(glm::vec3(2, -1.5f, 0.5f)));
}

TEST_F(Bodies, TheFollowViewStaysInFrontOfAWallBetweenItAndThePlayer) {
    Camera::SetScreenSize(1280, 720);
    ShoulderBody& body = Make<ShoulderBody>("follow");
    body.catchUpSeconds = 0.2f;
    body.distance = 4;
    view->lens = {60, 0.3f, 1000};
    int probes = 0;
    const float wallZ = -1.5f;  // a wall 1.5 m behind the player (who faces +Z)
    ViewObstacles::SetProbe(WallProbe{wallZ, &probes});
    const float radius = ViewObstacles::NearPlaneRadius(view->lens);
    EXPECT_GT(radius, body.probeRadius);  // the near plane needs more room than the default

    // Every frame the view and all of its near plane stay on the player's side of the wall,
    // while the player walks back against the wall (faster than the view catches up) and away.
    for (int frame = 0; frame < 150; ++frame) {
        const float z = frame < 75 ? -0.02f * static_cast<float>(frame) : -1.5f + 0.04f * static_cast<float>(frame - 75);
        player->transform().SetPosition({0, 0, std::max(z, wallZ + 0.6f)});
        Step();
        const glm::vec3 at = main.object->transform().Position();
        ASSERT_GE(at.z, wallZ + radius - 1e-3f) << frame;
        for (glm::vec3 corner : {glm::vec3(0, 0, 0), glm::vec3(1, 1, 0), glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)}) {
            corner.z = main.camera->nearDistance;
            ASSERT_GT(main.camera->WorldFromViewport(corner).z, wallZ) << frame;
        }
    }
    EXPECT_GT(probes, 150);
    // Far enough from the wall: back at its full distance behind the shoulder.
    player->transform().SetPosition({0, 0, 5});
    StepFrames(20);
    EXPECT_NEAR(main.object->transform().Position().z, 1, 1e-2f);
    // Without a probe nothing is in the way.
    ViewObstacles::SetProbe(nullptr);
    player->transform().SetPosition({0, 0, 0});
    StepFrames(30);
    EXPECT_NEAR(main.object->transform().Position().z, -4, 1e-2f);
}

TEST_F(Bodies, AnOrbitIsPulledInFrontOfAWallToo) {
    OrbitBody& orbit = Make<OrbitBody>("orbit");
    ViewObstacles::SetProbe(WallProbe{-1});
    Step();
    const float radius = ViewObstacles::NearPlaneRadius(view->lens);
    EXPECT_NEAR(main.object->transform().Position().z, -1 + radius, 1e-3f);
    EXPECT_GT(main.object->transform().Position().y, orbit.probeHeight);  // on the way up to its band
}

}  // namespace
}  // namespace engine::camera
