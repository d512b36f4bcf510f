#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutHints.h"
#include "engine/ui/VerticalLayout.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::ui {
namespace {

using Spaces = test::UiTest;

camera::Camera& MakeCamera() {
    camera::Camera::SetScreenSize(800, 600);
    Ref<SceneObject> o = SceneObject::Create("camera");
    o->SetTag("MainCamera");
    return o->Add<camera::Camera>();
}

TEST_F(Spaces, AnElementsTransformIsItsScreenRectangle) {
    ScreenRect& box = Element("box", nullptr, {100, 50}, {40, 20});
    Step();
    // The world pose of an overlay element is its pivot (here its lower-left corner) in pixels.
    EXPECT_EQ(box.Position(), glm::vec3(100, 50, 0));
    // Moved through the transform, it moves its anchored position with it.
    box.SetLocalPosition(box.LocalPosition() + glm::vec3(30, -10, 0));
    Step();
    EXPECT_EQ(box.anchorOffset(), glm::vec2(130, 40));
    EXPECT_EQ(box.screenRect().min, glm::vec2(130, 40));
    // A copy is a screen rectangle too, with the same layout.
    SceneObject& copy = Copy(box.sceneObject(), &Root());
    auto* copied = dynamic_cast<ScreenRect*>(&copy.transform());
    ASSERT_NE(copied, nullptr);
    copied->LayoutNow();
    EXPECT_EQ(copied->screenRect(), box.screenRect());
    // Copied under another parent and placed through its local position, it lands there.
    ScreenRect& panel = Element("panel", nullptr, {300, 300}, {200, 100});
    auto& placed = static_cast<ScreenRect&>(Copy(box.sceneObject(), &panel).transform());
    placed.SetLocalPosition({10, 20, 0});
    Step();
    EXPECT_EQ(placed.LocalPosition(), glm::vec3(10, 20, 0));
    EXPECT_EQ(placed.screenRect().min, glm::vec2(310, 320));
}

TEST_F(Spaces, AVerticalLayoutRecomputedAtOnceSettlesRowsAddedThisFrame) {
    ScreenRect& list = Element("list", nullptr, {0, 0}, {100, 300});
    auto& layout = list.sceneObject().Add<VerticalLayout>();
    layout.expandChildHeight = false;
    Step();
    ScreenRect* rows[3];
    for (int i = 0; i < 3; ++i) {
        rows[i] = &ScreenRect::Create("row", &list);
        rows[i]->sceneObject().Add<LayoutHints>().idealHeight = 40;
    }
    layout.LayoutNow();
    EXPECT_EQ(rows[2]->screenRect(), (PixelRect{{0, 180}, {100, 40}}));
    const auto settles = canvas->layoutCount();
    StepFrames(3);
    EXPECT_EQ(canvas->layoutCount(), settles);  // nothing changed since: no more settling
}

TEST_F(Spaces, ACanvasInsideAnotherIsSettledAsPartOfIt) {
    ScreenRect& panel = Element("panel", nullptr, {100, 100}, {200, 200});
    auto& inner = panel.sceneObject().Add<Canvas>();
    ScreenRect& box = Element("box", &panel, {10, 10}, {20, 20});
    Step();
    EXPECT_EQ(box.screenRect().min, glm::vec2(110, 110));
    box.SetAnchorOffset({50, 60});
    inner.LayoutNow();
    EXPECT_EQ(box.screenRect().min, glm::vec2(150, 160));
    EXPECT_EQ(Canvas::All(), std::vector<Canvas*>{canvas});
}

TEST_F(Spaces, AnElementFindsItsCanvasAgainAfterAMoveOrACanvasChange) {
    ScreenRect& panel = Element("panel", nullptr, {100, 100}, {200, 200});
    ScreenRect& box = Element("box", &panel, {10, 10}, {20, 20});
    auto& otherRoot = ScreenRect::Create("other");
    auto& other = otherRoot.sceneObject().Add<Canvas>();
    Step();
    EXPECT_EQ(box.canvas(), canvas);

    // Its parent goes to the other canvas: a change of the box is the other canvas's now.
    ASSERT_TRUE(panel.MoveUnder(&otherRoot));
    EXPECT_EQ(box.canvas(), &other);
    Step();
    box.SetAnchorOffset({40, 50});
    EXPECT_TRUE(other.NeedsLayout());
    EXPECT_FALSE(canvas->NeedsLayout());
    other.LayoutNow();
    EXPECT_EQ(box.screenRect().min, glm::vec2(140, 150));

    // Canvases coming, stopping and going above it.
    auto& inner = panel.sceneObject().Add<Canvas>();
    EXPECT_EQ(box.canvas(), &other) << "the outermost running canvas";
    other.SetEnabled(false);
    EXPECT_EQ(box.canvas(), &inner);
    DestroyNow(inner);
    EXPECT_EQ(box.canvas(), nullptr);
    other.SetEnabled(true);
    EXPECT_EQ(box.canvas(), &other);
}

TEST_F(Spaces, CameraAndWorldCanvasesAreHitThroughTheirCamera) {
    camera::Camera& cam = MakeCamera();

    // A world canvas 200 x 100 units, 10 ahead of the camera at 1/100 world unit per unit.
    ScreenRect& board = ScreenRect::Create("board");
    board.SetExtraSize({200, 100});
    board.SetLocalPosition({0, 0, 10});
    board.SetLocalScale({0.01f, 0.01f, 0.01f});
    board.sceneObject().Add<Canvas>().mode = Canvas::Mode::World;
    ScreenRect& knob = ScreenRect::Create("knob", &board);
    knob.SetExtraSize({50, 50});
    knob.sceneObject().Add<Image>();
    int knobClicks = 0;
    knob.sceneObject().Add<Button>().clicked.Add([&] { ++knobClicks; });

    // A camera canvas over the right half of the screen, with a 100 x 100 button at its corner.
    cam.viewport = {0.5f, 0, 0.5f, 1};
    ScreenRect& hud = ScreenRect::Create("hud");
    auto& hudCanvas = hud.sceneObject().Add<Canvas>();
    hudCanvas.mode = Canvas::Mode::ScreenCamera;
    hudCanvas.camera = &cam;
    hudCanvas.cameraDistance = 5;
    ScreenRect& corner = ScreenRect::Create("corner", &hud);
    corner.SetAnchors({0, 0}, {0, 0});
    corner.SetPivot({0, 0});
    corner.SetExtraSize({100, 100});
    corner.sceneObject().Add<Image>();
    Step();

    EXPECT_EQ(corner.screenRect(), (PixelRect{{400, 0}, {100, 100}}));
    EXPECT_NEAR(glm::dot(hud.Position() - cam.transform().Position(), cam.transform().Forward()), 5.0f, 1e-4f);
    auto hits = UiEvents::RayCastAll({450, 50});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].object, &corner.sceneObject());

    // The middle of the screen looks straight at the knob; a point beside the board misses it.
    const glm::vec2 middle = glm::vec2(cam.ScreenFromWorld(knob.Position()));
    EXPECT_TRUE(UiEvents::RayCastAll({10, 590}).empty());
    device->Now().Click(middle);
    StepFrames(3);
    EXPECT_EQ(knobClicks, 1);
    ASSERT_FALSE(UiEvents::RayCastAll(middle).empty());
    EXPECT_EQ(UiEvents::RayCastAll(middle)[0].object, &knob.sceneObject());
}

}  // namespace
}  // namespace engine::ui
