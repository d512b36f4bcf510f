/*
 * Tests the camera's conversions between screen, viewport and world, the choice of the primary
 * camera, and line and sprite drawing. The fixture's cameras stand at z = -10 and, unless turned,
 * look along +Z, so a depth of 10 lands on the plane z = 0. The screen size is set through a
 * static call, which the conversion tests make first because their numbers depend on it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/camera/LineDrawing.h"
#include "engine/camera/SpriteDrawing.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Motions.h"
#include "tests/support/Harness.h"

namespace engine::camera {
namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class Cameras : public test::EngineTest {
protected:
    Camera& Make(const char* tag = "MainCamera") {
        Ref<SceneObject> go = SceneObject::Create("camera");
        go->SetTag(tag);
        go->transform().SetPosition({0, 0, -10});
        return go->Add<Camera>();
    }
};

TEST_F(Cameras, ScreenAndWorldRoundTripForBothProjections) {
    Camera::SetScreenSize(800, 600);
    Camera& cam = Make();
    struct Case {
        Projection projection;
        ViewportRect viewport;
        glm::vec3 turn;
    };
    const Case cases[] = {
        {Projection::Orthographic, {}, {0, 0, 0}},
        {Projection::Perspective, {}, {0, 0, 0}},
        {Projection::Orthographic, {0.5f, 0, 0.5f, 1}, {0, 0, 30}},
        {Projection::Perspective, {0.25f, 0.25f, 0.5f, 0.5f}, {10, 20, 0}},
    };
    for (const Case& c : cases) {
        cam.projection = c.projection;
        cam.viewport = c.viewport;
        cam.transform().SetEulerAngles(c.turn);
        // z is the depth in front of the camera. On 800 by 600 pixels these are a corner, the
        // centre and an arbitrary point close to the camera.
        for (const glm::vec3 screen : {glm::vec3(0, 0, 5), glm::vec3(400, 300, 10), glm::vec3(731, 12, 0.5f)}) {
            const glm::vec3 world = cam.WorldFromScreen(screen);
            ExpectNear(cam.ScreenFromWorld(world), screen);
        }
        const glm::vec3 world(1.5f, -2, 3);
        ExpectNear(cam.WorldFromScreen(cam.ScreenFromWorld(world)), world);
        ExpectNear(cam.WorldFromViewport(cam.ViewportFromWorld(world)), world);
        // The projection matrices agree with the conversions.
        const glm::vec4 clip = cam.ProjectionMatrix() * cam.ViewMatrix() * glm::vec4(world, 1);
        const glm::vec3 v = cam.ViewportFromWorld(world);
        // Dividing by w gives -1 to 1, so a clip x of 0 becomes viewport 0.5. Depth is not
        // compared, as v.z is a distance and not a clip depth.
        EXPECT_NEAR((clip.x / clip.w + 1) / 2, v.x, 1e-3f);
        EXPECT_NEAR((clip.y / clip.w + 1) / 2, v.y, 1e-3f);
    }
}

TEST_F(Cameras, KnownPointsOfAnOrthographicStage) {
    Camera::SetScreenSize(800, 600);
    Camera& cam = Make();
    cam.projection = Projection::Orthographic;
    // Half a height of 3 at an aspect of 4/3 gives half a width of 4, hence the corners at (4, 3)
    // and (-4, -3).
    cam.halfHeight = 3;
    EXPECT_FLOAT_EQ(cam.Aspect(), 800.0f / 600.0f);
    ExpectNear(cam.WorldFromScreen({400, 300, 10}), {0, 0, 0});
    ExpectNear(cam.WorldFromScreen({800, 600, 10}), {4, 3, 0});  // top-right corner
    ExpectNear(cam.ViewportFromScreen({200, 150, 1}), {0.25f, 0.25f, 1});
    const Ray ray = cam.RayFromScreen({0, 0});
    ExpectNear(ray.direction, {0, 0, 1});
    // The ray starts on the near plane, so the way left to z = 0 is 10 less the near distance.
    ExpectNear(ray.At(10 - cam.nearDistance), {-4, -3, 0});
    cam.projection = Projection::Perspective;
    const Ray through = cam.RayFromScreen({400, 300});
    ExpectNear(through.direction, {0, 0, 1});
    // The right edge at mid height: the tangent of half the vertical angle, 30°, times the aspect
    // gives x = 0.77 for z = 1.
    ExpectNear(cam.RayFromScreen({800, 300}).direction,
               glm::normalize(glm::vec3(std::tan(glm::radians(30.0f)) * 800 / 600, 0, 1)));
}

TEST_F(Cameras, ThePrimaryCameraIsTheTaggedOneThatRuns) {
    EXPECT_EQ(Camera::Primary(), nullptr);
    Make("");
    EXPECT_EQ(Camera::Primary(), nullptr);
    Camera& second = Make();
    second.drawOrder = 2;
    Camera& first = Make();
    first.drawOrder = 1;
    // The lower drawOrder wins, not the camera that was made earlier.
    EXPECT_EQ(Camera::Primary(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::Primary(), &second);
}

TEST_F(Cameras, LinesSpritesAndSharedMaterials) {
    Ref<SceneObject> go = SceneObject::Create("line");
    auto& line = go->Add<LineDrawing>();
    line.SetPointCount(2);
    EXPECT_TRUE(line.SetPoint(1, {1, 2, -5}));
    // Index 2 is past the two points and is refused, so after growing to three the new point is
    // zero, not (9, 9, 9).
    EXPECT_FALSE(line.SetPoint(2, {9, 9, 9}));
    line.SetPointCount(3);
    EXPECT_EQ(line.PointAt(1), glm::vec3(1, 2, -5));
    EXPECT_EQ(line.PointAt(2), glm::vec3(0));
    line.colors = ColorRamp({{0, graphics::Color::Red()}, {1, graphics::Color::Blue()}});
    EXPECT_EQ(line.colors.ColorAt(0.5f), graphics::Color(0.5f, 0, 0.5f, 1));
    auto material = std::make_shared<Material>();
    line.material = material;
    auto& sprite = go->Add<SpriteDrawing>();
    sprite.material = material;
    material->SetColor(graphics::Color::Green());
    EXPECT_EQ(sprite.material->color(), graphics::Color::Green());
    EXPECT_EQ(material->shader(), "Sprites/Default");

    // Linear over one second, so half a second takes the alpha from 1 to 0.5.
    tween::Motions::FadeTo(sprite, 0.0f, 1).Curve(tween::Easing::Linear);
    StepSeconds(0.5f);
    EXPECT_NEAR(sprite.color().a, 0.5f, 1e-3f);
}

}  // namespace
}  // namespace engine::camera
