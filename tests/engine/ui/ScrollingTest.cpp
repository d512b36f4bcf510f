#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/ClipArea.h"
#include "engine/ui/ScrollBar.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/ValueSlider.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::ui {
namespace {

using Scrolling = test::UiTest;
using input::Key;

// A bar 200 x 20 at (100, 100): the handle moves inside a sliding area that fills the bar.
struct Bar {
    ScrollBar* bar;
    ScreenRect* handle;
};
Bar MakeBar(test::UiTest& t, ScreenRect& bar) {
    bar.sceneObject().Add<Image>();
    auto& area = ScreenRect::Create("area", &bar);
    area.Fill();
    auto& handle = ScreenRect::Create("handle", &area);
    handle.SetExtraSize({0, 0});
    handle.sceneObject().Add<Image>();
    auto& control = bar.sceneObject().Add<ScrollBar>();
    control.handle = &handle;
    (void)t;
    return {&control, &handle};
}

TEST_F(Scrolling, ScrollBarSnapsToStepsAndMovesByDragPageAndKeys) {
    Bar b = MakeBar(*this, Element("bar", nullptr, {100, 100}, {200, 20}));
    ScrollBar& bar = *b.bar;
    bar.direction = SlideDirection::LeftToRight;
    std::vector<float> seen;
    bar.valueChanged.Add([&](float v) { seen.push_back(v); });
    bar.SetSize(0.25f);
    bar.SetStepCount(5);
    bar.SetValue(0.3f);
    EXPECT_FLOAT_EQ(bar.value(), 0.25f);
    Step();
    EXPECT_EQ(b.handle->screenRect(), (PixelRect{{137.5f, 100}, {50, 20}}));

    // The handle dragged to the far end, then a press left of it: one page back.
    device->Now().Drag({160, 110}, {400, 110}, 4).Then(6).Click({105, 110});
    StepFrames(10);
    EXPECT_FLOAT_EQ(bar.value(), 0.75f);

    // Left goes one step down; Up is across the bar and moves no value.
    events->SetSelected(&bar.sceneObject());
    device->Now().Tap(Key::Left).Then(2).Tap(Key::Up);
    StepFrames(4);
    EXPECT_FLOAT_EQ(bar.value(), 0.5f);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.75f, 1.0f, 0.75f, 0.5f}));

    // Bad values are refused with a line; a step count of 0 moves continuously.
    bar.SetStepCount(-1);
    bar.SetValue(std::nanf(""));
    EXPECT_TRUE(Logged(LogLevel::Warning, "step count below 0"));
    EXPECT_TRUE(Logged(LogLevel::Warning, "not a number"));
    bar.SetStepCount(0);
    bar.SetValue(0.33f);
    EXPECT_FLOAT_EQ(bar.value(), 0.33f);
}

// A 200 x 200 viewport at the bottom-left with a 200 x 1000 content pinned at its top.
struct View {
    ScrollView* view;
    ScreenRect* content;
    ScrollBar* bar;
};
View MakeView(test::UiTest& t) {
    ScreenRect& port = t.Element("viewport", nullptr, {0, 0}, {200, 200});
    port.sceneObject().Add<Image>();
    auto& view = port.sceneObject().Add<ScrollView>();
    auto& content = ScreenRect::Create("content", &port);
    content.SetAnchors({0, 1}, {0, 1});
    content.SetPivot({0, 1});
    content.SetExtraSize({200, 1000});
    view.content = &content;
    view.horizontal = false;
    Bar b = MakeBar(t, t.Element("bar", nullptr, {210, 0}, {20, 200}));
    view.verticalBar = b.bar;
    return {&view, &content, b.bar};
}

TEST_F(Scrolling, ScrollViewMovesByWheelAndDragWithinItsEdgesAndDrivesItsBar) {
    View v = MakeView(*this);
    ScrollView& view = *v.view;
    view.bounds = ScrollView::Bounds::Firm;
    view.glides = false;
    view.sensitivity = 50;
    Step();
    EXPECT_FLOAT_EQ(view.VerticalPosition(), 1.0f);
    EXPECT_FLOAT_EQ(v.bar->size(), 0.2f);

    device->Now().MoveMouse({100, 100}).Wheel({0, -1}).Then().Wheel({0, -1});
    StepFrames(3);
    EXPECT_FLOAT_EQ(view.VerticalPosition(), 0.875f);
    EXPECT_FLOAT_EQ(v.bar->value(), 0.875f);
    device->Now().Wheel({0, 5});
    StepFrames(2);
    EXPECT_FLOAT_EQ(view.VerticalPosition(), 1.0f);

    // Dragged up 150 pixels it shows less of the top; dragged far down it stops at the top.
    device->Now().Drag({100, 50}, {100, 200}, 5);
    StepFrames(8);
    EXPECT_FLOAT_EQ(view.VerticalPosition(), 1.0f - 150.0f / 800.0f);
    device->Now().Drag({100, 190}, {100, 10}, 3).Then(5).Drag({100, 190}, {100, 10}, 3);
    StepFrames(12);
    EXPECT_FLOAT_EQ(view.VerticalPosition(), 1.0f);

    // Set by position, and by its bar.
    view.SetVerticalPosition(0.0f);
    v.content->LayoutNow();
    EXPECT_FLOAT_EQ(v.content->screenRect().min.y, 0.0f);
    EXPECT_FLOAT_EQ(v.bar->value(), 0.0f);
    v.bar->SetValue(0.5f);
    EXPECT_FLOAT_EQ(view.VerticalPosition(), 0.5f);
}

TEST_F(Scrolling, ElasticContentSpringsBackAndLetGoItGlidesAndSlowsDown) {
    View v = MakeView(*this);
    ScrollView& view = *v.view;
    Step();
    // Pulled 100 pixels down at the top, it follows less than the pointer, then springs back.
    device->Now().Drag({100, 120}, {100, 20}, 4);
    StepFrames(5);
    const float top = v.content->screenRect().max().y;
    EXPECT_LT(top, 200.0f);
    EXPECT_GT(top, 100.0f);
    StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(view.VerticalPosition(), 1.0f);
    EXPECT_EQ(view.velocity(), glm::vec2(0.0f));

    // Flicked up, it goes on after the release and comes to rest.
    device->Now().Drag({100, 20}, {100, 180}, 4);
    StepFrames(5);
    const float atRelease = view.VerticalPosition();
    EXPECT_GT(view.velocity().y, 0.0f);
    StepFrames(5);
    EXPECT_LT(view.VerticalPosition(), atRelease);
    StepSeconds(5.0f);
    EXPECT_EQ(view.velocity(), glm::vec2(0.0f));
    EXPECT_GE(view.VerticalPosition(), 0.0f);
}

TEST_F(Scrolling, RowsOutsideAClippedViewportAreNotHitUntilScrolledIn) {
    ScreenRect& port = Element("viewport", nullptr, {0, 300}, {200, 200});
    port.sceneObject().Add<ClipArea>();
    auto& view = port.sceneObject().Add<ScrollView>();
    auto& content = ScreenRect::Create("content", &port);
    content.SetAnchors({0, 1}, {0, 1});
    content.SetPivot({0, 1});
    content.SetExtraSize({200, 1000});
    view.content = &content;
    Image& row = Picture("row", &content, {0, 700}, {200, 50});  // 250 below the content's top
    Step();
    EXPECT_EQ(row.rect()->screenRect().min.y, 200.0f);
    EXPECT_TRUE(UiEvents::RayCastAll({100, 225}).empty());
    view.SetVerticalPosition(1.0f - 100.0f / 800.0f);
    Step();
    auto hits = UiEvents::RayCastAll({100, 325});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].object, &row.sceneObject());
}

TEST_F(Scrolling, SliderJumpsToAPressFollowsADragAndStepsWithKeys) {
    ScreenRect& body = Element("slider", nullptr, {100, 100}, {200, 20});
    body.sceneObject().Add<Image>();
    auto& fillArea = ScreenRect::Create("fill area", &body);
    fillArea.Fill();
    auto& fill = ScreenRect::Create("fill", &fillArea);
    fill.SetExtraSize({0, 0});
    auto& handleArea = ScreenRect::Create("handle area", &body);
    handleArea.Fill();
    auto& handle = ScreenRect::Create("handle", &handleArea);
    handle.SetExtraSize({20, 20});
    handle.sceneObject().Add<Image>();
    auto& slider = body.sceneObject().Add<ValueSlider>();
    slider.fill = &fill;
    slider.handle = &handle;
    slider.SetRange(0, 10);
    slider.SetWholeNumbersOnly(true);
    std::vector<float> seen;
    slider.valueChanged.Add([&](float v) { seen.push_back(v); });
    Step();

    // A press at 30 % jumps there; the handle dragged past the end stops at the maximum.
    device->Now().Click({160, 110}).Then(3).Drag({160, 110}, {400, 110}, 4);
    StepFrames(10);
    EXPECT_EQ(seen, (std::vector<float>{3, 6, 9, 10}));
    EXPECT_EQ(fill.anchorHigh().x, 1.0f);

    events->SetSelected(&body.sceneObject());
    device->Now().Tap(Key::Left).Then(2).Tap(Key::Left);
    StepFrames(4);
    EXPECT_FLOAT_EQ(slider.value(), 8.0f);
    EXPECT_FLOAT_EQ(fill.anchorHigh().x, 0.8f);
    EXPECT_EQ(handle.anchorLow().x, handle.anchorHigh().x);

    slider.SetRange(5, 1);
    slider.SetValue(std::nanf(""));
    EXPECT_FLOAT_EQ(slider.value(), 8.0f);
    EXPECT_TRUE(Logged(LogLevel::Warning, "range"));
    slider.SetRange(0, 4);
    EXPECT_FLOAT_EQ(slider.value(), 4.0f);
}

}  // namespace
}  // namespace engine::ui
