/*
 * Whole frames are drawn into an offscreen target and judged by reading pixels back. The fixture
 * sets up an input device, the target, a renderer on it and a canvas, in that order; tests then
 * add UI, sprites or lines, take a screenshot by stepping one frame, and look at chosen points.
 * Most checks use solid colours on a white ground, so exact values can be compared, while text is
 * judged by counting inked pixels. UI places count from the bottom-left and picture rows from the
 * top, so one helper converts between them.
 */
#include <memory>

#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/camera/LineDrawing.h"
#include "engine/camera/SpriteDrawing.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Sprite.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ClipArea.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/immediate/ImmediatePanel.h"
#include "engine/ui/immediate/ImmediateUi.h"
#include "tests/support/Harness.h"

namespace engine::render {
namespace {

using graphics::Color;
using graphics::Color32;

class RendererTest : public test::EngineTest {
protected:
    // The renderer is built on the target, so the target has to exist first. Attaching it to the
    // frame loop is what lets a plain step draw a frame.
    void Open(glm::ivec2 size, GlFlavour flavour = GlFlavour::DesktopCore) {
        device = std::make_shared<input::ScriptedDevice>();
        device->SetScreen(size);
        input::Input::UseDevice(device);
        auto t = OffscreenTarget::Create(size, flavour);
        ASSERT_TRUE(t) << t.error();
        target = std::move(*t);
        auto r = Renderer::Create(*target);
        ASSERT_TRUE(r) << r.error();
        renderer = std::move(*r);
        // White is the ground that the pixel checks below take as "nothing drawn here".
        renderer->clearColor = Color::White();
        renderer->AttachToFrameLoop();
        canvasObject = Ref<SceneObject>(ui::ScreenRect::Create("canvas").sceneObject());
        canvasObject->Add<ui::Canvas>();
    }
    // With both anchors and the pivot in the bottom-left corner, the offset is the element's
    // lower-left corner. The anchors coincide and add no size of their own, so the extra size is
    // the whole size.
    ui::ScreenRect& Element(const char* name, glm::vec2 at, glm::vec2 size) {
        auto& r = ui::ScreenRect::Create(name, &canvasObject->transform());
        r.SetAnchors({0, 0}, {0, 0});
        r.SetPivot({0, 0});
        r.SetAnchorOffset(at);
        r.SetExtraSize(size);
        return r;
    }
    // Stepping draws the frame, and only then are the pixels read. Returns null when reading
    // fails, so callers check before using the picture.
    std::shared_ptr<graphics::Texture> Shot() {
        Step();
        EXPECT_EQ(renderer->lastError(), std::nullopt);
        auto p = renderer->ReadPixels();
        EXPECT_TRUE(p) << p.error();
        return p ? *p : nullptr;
    }
    // Pixel of the screenshot at a point counted from the screen's bottom-left, as UI rectangles are.
    static Color32 At(const graphics::Texture& t, int x, int yUp) { return t.GetPixel(x, t.height() - 1 - yUp); }

    std::shared_ptr<input::ScriptedDevice> device;
    // Declared before the renderer, so it is destroyed after the renderer that draws into it.
    std::unique_ptr<OffscreenTarget> target;
    std::unique_ptr<Renderer> renderer;
    Ref<SceneObject> canvasObject;
};

class EveryGl : public RendererTest, public ::testing::WithParamInterface<GlFlavour> {};

// The same drawing on the desktop's GL and on the phones' GL ES.
TEST_P(EveryGl, PanelsTintedPicturesAndBatches) {
    Open({320, 200}, GetParam());
    Element("panel", {20, 20}, {100, 60}).sceneObject().Add<ui::Image>().SetColor(Color(1, 0, 0, 1));
    auto picture = std::make_shared<graphics::Texture>(2, 2);
    picture->Fill({0, 0, 255, 255});
    auto& tinted = Element("picture", {200, 100}, {50, 50}).sceneObject().Add<ui::Image>();
    tinted.sprite = graphics::Sprite::Create(picture);
    tinted.SetColor(Color(1, 1, 1, 0.5f));
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(At(*shot, 70, 50), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(At(*shot, 10, 10), (Color32{255, 255, 255, 255}));
    // At half alpha, red is 255 * (1 - 0.5) = 127.5, hence 128 give or take 2. Blue is full in
    // both the picture and the ground, so it stays at exactly 255.
    const Color32 half = At(*shot, 225, 125);  // half blue over white
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_EQ(half.b, 255);
    // The solid panel shares the atlas batch; the picture needs a second one.
    EXPECT_EQ(renderer->lastFrame().batches().size(), 2u);
}

// The function at the end names the runs, so a failure says which GL it came from instead of
// giving an index.
INSTANTIATE_TEST_SUITE_P(Flavours, EveryGl, ::testing::Values(GlFlavour::DesktopCore, GlFlavour::Embedded),
                         [](const auto& test) { return test.param == GlFlavour::DesktopCore ? "Desktop" : "Embedded"; });

TEST_F(RendererTest, LabelGlyphsLandInsideTheirRectangle) {
    // The label keeps its place and size on both screens, so a mistake that depends on the
    // screen's size would move ink out of the box on at least one of them.
    for (glm::ivec2 size : {glm::ivec2{400, 300}, glm::ivec2{900, 500}}) {
        Open(size);
        const glm::vec2 at{40, 60}, box{260, 90};
        auto& label = Element("label", at, box).sceneObject().Add<ui::Label>();
        label.SetText("Word search and memory cards");
        label.SetFontSize(28);
        label.alignment = ui::Label::Anchor::Centre;
        label.SetColor(Color::Black());
        auto shot = Shot();
        ASSERT_TRUE(shot);
        int inside = 0, outside = 0;
        for (int y = 0; y < shot->height(); ++y)
            for (int x = 0; x < shot->width(); ++x) {
                const Color32 c = At(*shot, x, y);
                // Very light pixels, such as the faint rims of smoothed letters, count as
                // background too.
                if (c.r > 200) continue;  // background
                const bool in = x >= at.x && x < at.x + box.x && y >= at.y && y < at.y + box.y;
                (in ? inside : outside)++;
            }
        EXPECT_GT(inside, 200) << "the text was not drawn at " << size.x << "x" << size.y;
        EXPECT_EQ(outside, 0);
        // Wrapped onto two lines: ink in the upper and the lower half of the box.
        int upper = 0, lower = 0;
        // The box spans 60 to 150 in height, so its halves meet at 105. Only pixels darker than
        // mid-grey count as ink here.
        for (int y = static_cast<int>(at.y); y < at.y + box.y; ++y)
            for (int x = static_cast<int>(at.x); x < at.x + box.x; ++x)
                if (At(*shot, x, y).r < 128) (y > at.y + box.y / 2 ? upper : lower)++;
        EXPECT_GT(upper, 50);
        EXPECT_GT(lower, 50);
        // Signs the reading font lacks come from the fallback font, letters from the reading font.
        EXPECT_TRUE(renderer->text().Shape("\u2605 \u25B6", 30, false).fallback);
        EXPECT_FALSE(renderer->text().Shape("Ada", 30, false).fallback);
        // Each round opens everything anew, so this one is cleared by hand: the renderer before
        // the target it was built on, then the canvas, with a step for its destruction to take
        // effect.
        renderer.reset();
        target.reset();
        Destroy(*canvasObject);
        Step();
    }
}

TEST_F(RendererTest, TheStageDrawsSpritesAndLinesThroughThePrimaryCamera) {
    Open({640, 360});
    camera::Camera::SetScreenSize(640, 360);
    auto cam = SceneObject::Create("camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 0, -10});
    auto& c = cam->Add<camera::Camera>();
    c.projection = camera::Projection::Orthographic;
    // The view is 10 units high on 360 pixels. The camera looks at the origin, so that lands in
    // the middle of the screen at (320, 180).
    c.halfHeight = 5;  // 36 pixels a unit
    auto picture = std::make_shared<graphics::Texture>(100, 100);  // one unit square
    picture->Fill({0, 160, 0, 255});
    auto sprite = SceneObject::Create("sprite");
    sprite->transform().SetPosition({2, 0, 0});
    sprite->Add<camera::SpriteDrawing>().sprite = graphics::Sprite::Create(picture);
    auto line = SceneObject::Create("line");
    auto& l = line->Add<camera::LineDrawing>();
    l.SetAllPoints({{-6, -3, 0}, {-2, -3, 0}});
    l.widthAtStart = l.widthAtEnd = 0.5f;
    l.SetColor(Color(0, 0, 1, 1));
    auto shot = Shot();
    ASSERT_TRUE(shot);
    // Two units to the right are 72 pixels. The sprite is 36 pixels wide, so its edge is 18 from
    // its middle and a point 25 away is 7 past it.
    EXPECT_EQ(At(*shot, 320 + 72, 180), (Color32{0, 160, 0, 255}));      // the sprite's middle
    EXPECT_EQ(At(*shot, 320 + 72 + 25, 180), (Color32{255, 255, 255, 255}));  // past its edge
    // The line's middle (-4, -3) falls on (176, 72). A width of 0.5 is 18 pixels, 9 to either
    // side, so 14 above it is clear ground.
    EXPECT_EQ(At(*shot, 320 - 4 * 36, 180 - 3 * 36), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(At(*shot, 320 - 4 * 36, 180 - 3 * 36 + 14), (Color32{255, 255, 255, 255}));
    // A canvas over the stage is drawn after it.
    Element("cover", {320 + 60, 170}, {30, 20}).sceneObject().Add<ui::Image>().SetColor(Color(1, 0, 0, 1));
    // The cover spans 380 to 410 across and 170 to 190 up, so it lies over the sprite's middle at
    // (392, 180), which was green a frame ago.
    shot = Shot();
    EXPECT_EQ(At(*shot, 320 + 72, 180), (Color32{255, 0, 0, 255}));
    // Just past the line's first point: square ends leave it empty, round joints fill it.
    const int beforeStart = 320 - 6 * 36 - 6;
    EXPECT_EQ(At(*shot, beforeStart, 180 - 3 * 36), (Color32{255, 255, 255, 255}));
    // The line starts at x = 320 - 216 = 104. A round end with a radius of 9 reaches back to 95,
    // so it fills the point at 98 but not the one at 92.
    l.roundJoints = true;
    shot = Shot();
    EXPECT_EQ(At(*shot, beforeStart, 180 - 3 * 36), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(At(*shot, beforeStart - 6, 180 - 3 * 36), (Color32{255, 255, 255, 255}));
}

TEST_F(RendererTest, AClipAreaCutsWhatLiesBelowIt) {
    Open({300, 200});
    auto& viewport = Element("viewport", {50, 50}, {100, 60});
    viewport.sceneObject().Add<ui::ClipArea>();
    auto& row = ui::ScreenRect::Create("row", &viewport);
    row.SetAnchors({0, 0}, {0, 0});
    row.SetPivot({0, 0});
    // Relative to the viewport's corner at (50, 50), this puts the row at (20, 20) to (220, 220),
    // larger than the viewport on every side. Each white point checked below is thus inside the
    // row and blank only because of the clip.
    row.SetAnchorOffset({-30, -30});
    row.SetExtraSize({200, 200});
    row.sceneObject().Add<ui::Image>().SetColor(Color(0, 0, 1, 1));
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(At(*shot, 100, 80), (Color32{0, 0, 255, 255}));   // inside the viewport
    EXPECT_EQ(At(*shot, 30, 30), (Color32{255, 255, 255, 255}));  // the row, but outside it
    EXPECT_EQ(At(*shot, 160, 80), (Color32{255, 255, 255, 255}));
}

class DebugPanel : public ui::ImmediatePanel {
protected:
    void OnPanel() override {
        // Only the button depends on what BeginWindow returns. EndWindow is called either way, so
        // that beginnings and endings stay paired.
        if (ui::immediate::BeginWindow("debug", {20, 20}, {200, 120})) ui::immediate::Button("a button", 150);
        ui::immediate::EndWindow();
    }
};

TEST_F(RendererTest, ImmediatePanelsAreDrawnOverTheUi) {
    Open({400, 300});
    Element("panel", {0, 0}, {400, 300}).sceneObject().Add<ui::Image>().SetColor(Color(1, 1, 0, 1));
    SceneObject::Create("debug")->Add<DebugPanel>();
    auto shot = Shot();
    ASSERT_TRUE(shot);
    // The window's frame and button cover the yellow inside their place, and only there.
    int covered = 0;
    // The window's place counts from the top-left, as picture rows do, so pixels are read directly
    // here and not through At.
    for (int y = 20; y < 140; ++y)
        for (int x = 20; x < 220; ++x)
            if (shot->GetPixel(x, y) != Color32{255, 255, 0, 255}) ++covered;
    // Three quarters of the window's 24000 pixels, 18000, must have changed from yellow.
    EXPECT_GT(covered, 200 * 120 * 3 / 4);
    EXPECT_EQ(shot->GetPixel(300, 250), (Color32{255, 255, 0, 255}));
    // The panel layer's context outlives the world; the next test of this process starts clean.
    ui::ImmediateUi::Shutdown();
}

TEST_F(RendererTest, RichTextRunsKeepTheirColours) {
    Open({400, 120});
    auto& label = Element("label", {10, 10}, {380, 100}).sceneObject().Add<ui::Label>();
    label.SetText("Find <color=#ff0000>RED</color> <b>words</b>");
    label.SetFontSize(40);
    label.SetColor(Color::Black());
    auto shot = Shot();
    ASSERT_TRUE(shot);
    int red = 0, black = 0;
    // The starting values lie beyond any pixel on the side they move from, so the first match
    // replaces them.
    float redLeft = 1e9f, blackRight = 0;
    for (int y = 0; y < shot->height(); ++y)
        for (int x = 0; x < shot->width(); ++x) {
            const Color32 c = shot->GetPixel(x, y);
            // Only nearly pure red or black is counted. Smoothed edges blend towards the white
            // ground and fall in neither group.
            if (c.r > 200 && c.g < 60 && c.b < 60) ++red, redLeft = std::min(redLeft, static_cast<float>(x));
            if (c.r < 60 && c.g < 60 && c.b < 60) ++black, blackRight = std::max(blackRight, static_cast<float>(x));
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(black, 200);
    // "Find" in the label's colour before the red word, "words" after it.
    EXPECT_GT(redLeft, 60);
    // Black ink has to appear well to the right of where the red begins, which shows that the
    // colour returns to the label's own after the closing tag.
    EXPECT_GT(blackRight, redLeft + 80);
}

}  // namespace
}  // namespace engine::render
