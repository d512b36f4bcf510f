/*
 * Drives a progress bar built by ControlBuilder on the test screen and checks what it stores, the
 * text it shows and how wide its filled part gets. The tests reach the bar's parts by child
 * position, so they depend on the order in which the builder creates them. Text and colours are
 * read straight after a setter, while the filled width is measured after a frame step.
 */
#include <gtest/gtest.h>

#include "engine/ui/Label.h"
#include "tests/engine/ui/UiFixture.h"
#include "ui_controls/ControlBuilder.h"
#include "ui_controls/ProgressBar.h"

namespace ui_controls::test {
namespace {

using ProgressBarTest = engine::ui::test::UiTest;

// The value text has a shadow under it, which shows the same text in the shadow colour.
TEST_F(ProgressBarTest, TheValueTextsShadowTakesTheShadowColour) {
    ProgressBar& bar = ControlBuilder::BuildProgressBar("Lessons", Root(), {100, 100}, {200, 24});
    Step();
    // Child 0 is the backing, and its own first child carries the shadow label; child 2 is the
    // value text itself.
    auto& back = bar.transform().Child(0)->sceneObject();
    ASSERT_GT(back.transform().ChildCount(), 0u);
    auto* shadow = back.transform().Child(0)->sceneObject().Find<engine::ui::Label>();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->color(), engine::graphics::Color::Black());
    bar.TextShadow(engine::graphics::Color{1, 0, 0, 1});
    EXPECT_EQ(shadow->color(), (engine::graphics::Color{1, 0, 0, 1}));
    bar.SetProgress(3, 4);
    EXPECT_EQ(shadow->text(), "75%");
    EXPECT_EQ(bar.transform().Child(2)->sceneObject().Find<engine::ui::Label>()->text(), "75%");
}

TEST_F(ProgressBarTest, FollowsItsValueThroughTheRange) {
    // The bar's container is 196 wide.
    ProgressBar& bar = ControlBuilder::BuildProgressBar("Lessons", Root(), {100, 100}, {200, 24});
    Step();
    auto& filled = static_cast<engine::ui::ScreenRect&>(bar.transform().Child(1)->Child(0)->sceneObject().transform());
    auto* text = bar.transform().Child(2)->sceneObject().Find<engine::ui::Label>();
    EXPECT_EQ(text->text(), "0%");

    struct Case {
        float value, max;
        float stored;
        const char* shown;
        float width;
    };
    // The upper bound limits the stored value (150 becomes 100), but a negative one is kept and
    // only its display stops at zero: -5 reads back as -5 with 0% and no width. 42.6 rounds to 43%
    // in the text while the fill keeps the exact fraction, about 83.5 wide. A maximum of 0 gives
    // 0%.
    for (const Case& c : {Case{42.6f, 100, 42.6f, "43%", 0.426f * 196},
                          Case{150, 100, 100, "100%", 196},
                          Case{-5, 100, -5, "0%", 0},
                          Case{3, 4, 3, "75%", 0.75f * 196},
                          Case{1, 0, 0, "0%", 0}}) {
        bar.SetProgress(c.value, c.max);
        Step();
        SCOPED_TRACE(c.shown);
        EXPECT_FLOAT_EQ(bar.Progress(), c.stored);
        EXPECT_EQ(text->text(), c.shown);
        EXPECT_NEAR(filled.screenRect().size.x, c.width, 1e-3f);
    }

    bar.DisplayAsPercent(false);
    bar.SetProgress(7.5f, 20);
    EXPECT_EQ(text->text(), "7.5 / 20");
    // A lower maximum applies to the value at once.
    bar.MaxValue(5);
    EXPECT_FLOAT_EQ(bar.Progress(), 5.0f);

    bar.Caption("  Lessons done ");
    EXPECT_EQ(bar.transform().Child(3)->sceneObject().Find<engine::ui::Label>()->text(), "Lessons done");
    // Reset clears the caption along with the value.
    bar.Reset();
    EXPECT_FLOAT_EQ(bar.Progress(), 0.0f);
    EXPECT_EQ(bar.Caption(), "");

    bar.ProgressBarColor(engine::graphics::Color::Red());
    EXPECT_EQ(filled.sceneObject().Find<engine::ui::Image>()->color(), engine::graphics::Color::Red());
}

}  // namespace
}  // namespace ui_controls::test
