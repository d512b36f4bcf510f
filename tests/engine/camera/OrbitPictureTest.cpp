// Draws a wire-frame test scene offscreen through the main camera while an orbit view circles
// it, and checks the pictures: the view always looks at its focus, and what is drawn is what
// the director put on the main camera. Set SCHOOL_PICTURE_DIR to keep the pictures as PNGs.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/camera/CameraAxes.h"
#include "engine/camera/LineDrawing.h"
#include "engine/camera/OrbitBody.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/Renderer.h"
#include "tests/engine/camera/ViewTestScene.h"
#include "tests/support/Harness.h"

namespace engine::camera {
namespace {

using graphics::Color;
using graphics::Color32;

class OrbitPicture : public engine::test::EngineTest {
protected:
    static constexpr glm::ivec2 kSize{320, 240};

    void SetUp() override {
        auto device = std::make_shared<input::ScriptedDevice>();
        device->SetScreen(kSize);
        input::Input::UseDevice(device);
        Camera::SetScreenSize(kSize.x, kSize.y);
        auto t = render::OffscreenTarget::Create(kSize);
        ASSERT_TRUE(t) << t.error();
        target = std::move(*t);
        auto r = render::Renderer::Create(*target);
        ASSERT_TRUE(r) << r.error();
        renderer = std::move(*r);
        renderer->clearColor = Color::White();
        renderer->AttachToFrameLoop();
    }
    void TearDown() override { CameraAxes::UseEngineAxes(); }

    void Line(glm::vec3 a, glm::vec3 b, Color colour, float width, int32_t order = 0) {
        auto& l = SceneObject::Create("line")->Add<LineDrawing>();
        l.SetAllPoints({a, b});
        l.widthAtStart = l.widthAtEnd = width;
        l.SetColor(colour);
        l.order = order;
    }
    // A two-metre wire box on a floor grid, a green post on its -Z side and a red
    // cross where the view looks.
    void BuildScene() {
        for (int i = -2; i <= 2; ++i) {
            const float f = static_cast<float>(i);
            Line({f, 0, -2}, {f, 0, 2}, Color(0.8f, 0.8f, 0.8f, 1), 0.02f);
            Line({-2, 0, f}, {2, 0, f}, Color(0.8f, 0.8f, 0.8f, 1), 0.02f);
        }
        const Color blue(0.1f, 0.2f, 0.9f, 1);
        const glm::vec3 c[8] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1},
                                {-1, 2, -1}, {1, 2, -1}, {1, 2, 1}, {-1, 2, 1}};
        for (int i = 0; i < 4; ++i) {
            Line(c[i], c[(i + 1) % 4], blue, 0.04f, 1);
            Line(c[i + 4], c[(i + 1) % 4 + 4], blue, 0.04f, 1);
            Line(c[i], c[i + 4], blue, 0.04f, 1);
        }
        Line({0, 0, -1}, {0, 1.2f, -1}, Color(0, 0.7f, 0, 1), 0.12f, 2);
        const Color red(0.9f, 0, 0, 1);
        Line({-0.15f, 1, 0}, {0.15f, 1, 0}, red, 0.08f, 3);
        Line({0, 0.85f, 0}, {0, 1.15f, 0}, red, 0.08f, 3);
        Line({0, 1, -0.15f}, {0, 1, 0.15f}, red, 0.08f, 3);
    }
    std::shared_ptr<graphics::Texture> Shot(const std::string& name) {
        EXPECT_EQ(renderer->lastError(), std::nullopt);
        auto p = renderer->ReadPixels();
        EXPECT_TRUE(p) << p.error();
        if (!p) return nullptr;
        if (const char* dir = std::getenv("SCHOOL_PICTURE_DIR")) {
            auto png = (*p)->EncodeToPng();
            if (png) std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary)
                         .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        }
        return *p;
    }
    static Color32 At(const graphics::Texture& t, glm::vec2 screen) {
        return t.GetPixel(static_cast<int>(screen.x), t.height() - 1 - static_cast<int>(screen.y));
    }

    std::unique_ptr<render::OffscreenTarget> target;
    std::unique_ptr<render::Renderer> renderer;
};

TEST_F(OrbitPicture, ACircleRoundTheSceneAlwaysLooksAtTheFocus) {
    BuildScene();
    test::MainCamera main = test::MainCamera::Make({TransitionStyle::Cut, 0});
    Ref<SceneObject> anchor = SceneObject::Create("anchor");
    Ref<SceneObject> viewObject = SceneObject::Create("orbit");
    Viewpoint& view = viewObject->Add<Viewpoint>();
    view.anchor = &anchor->transform();
    view.focus = &anchor->transform();
    view.focusOffset = {0, 1, 0};
    view.lens.verticalAngle = 50;
    OrbitBody& orbit = viewObject->Add<OrbitBody>();
    orbit.middle = {2.5f, 4.5f};
    orbit.turn.speed = 90;  // a quarter turn a second at full turn input
    CameraAxes::SetReader([](std::string_view axis) { return axis == "Mouse X" ? 1.0f : 0.0f; });

    Step(0.0f);  // placed at heading 0 without turning
    for (int quarter = 0; quarter < 4; ++quarter) {
        SCOPED_TRACE(quarter);
        EXPECT_NEAR(orbit.turn.value, std::remainder(90.0f * static_cast<float>(quarter), 360.0f), 0.05f);
        const glm::vec3 eye = main.object->transform().Position();
        EXPECT_NEAR(glm::length(glm::vec2(eye.x, eye.z)), 4.5f, 1e-3f);
        EXPECT_NEAR(eye.y, 2.5f, 1e-3f);
        auto shot = Shot("orbit-" + std::to_string(quarter * 90));
        ASSERT_TRUE(shot);
        // The red cross of the focus is at the middle of every picture.
        const Color32 middle = At(*shot, glm::vec2(kSize) / 2.0f);
        EXPECT_GT(middle.r, 200);
        EXPECT_LT(middle.g, 40);
        // The green post is drawn where the main camera, as the director set it, puts it.
        const glm::vec3 post = main.camera->ScreenFromWorld({0, 0.3f, -1});
        const Color32 green = At(*shot, glm::vec2(post));
        EXPECT_GT(green.g, 150);
        EXPECT_LT(green.r, 40);
        StepSeconds(1.0f);
    }
}

}  // namespace
}  // namespace engine::camera
