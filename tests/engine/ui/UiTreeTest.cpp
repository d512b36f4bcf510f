#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/ClipArea.h"

#include "engine/ui/GridLayout.h"
#include "engine/ui/HorizontalLayout.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutHints.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/ScreenScaler.h"
#include "engine/ui/TextRun.h"
#include "engine/ui/VerticalLayout.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::ui {
namespace {

using Tree = test::UiTest;

TEST_F(Tree, CanvasScalesWithTheScreenAgainstItsReference) {
    auto& scaler = root->Add<ScreenScaler>();
    scaler.mode = ScreenScaler::Mode::FollowScreen;
    scaler.designSize = {400, 300};
    ScreenRect& box = Element("box", nullptr, {100, 50}, {40, 20});
    struct Case { glm::ivec2 screen; float factor; };
    for (Case c : {Case{{800, 600}, 2.0f}, Case{{1600, 1200}, 4.0f}}) {
        device->Now().SetScreen(c.screen);
        Step();
        SCOPED_TRACE(c.factor);
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.factor);
        EXPECT_EQ(box.screenRect().min, glm::vec2(100, 50) * c.factor);
        EXPECT_EQ(box.screenRect().size, glm::vec2(40, 20) * c.factor);
        EXPECT_EQ(Root().size(), glm::vec2(400, 300));
    }
}

TEST_F(Tree, AnchorsPivotAndStretchResolveInPixels) {
    ScreenRect& panel = Element("panel", nullptr, {100, 100}, {200, 100});
    auto& fill = ScreenRect::Create("fill", &panel);
    fill.Fill({10, 5}, {10, 5});
    auto& centre = ScreenRect::Create("centre", &panel);
    centre.SetExtraSize({20, 20});
    centre.SetAnchorOffset({0, 10});
    canvas->LayoutNow();
    EXPECT_EQ(fill.screenRect(), (PixelRect{{110, 105}, {180, 90}}));
    EXPECT_EQ(centre.screenRect(), (PixelRect{{190, 150}, {20, 20}}));
    EXPECT_EQ(centre.WorldCorners()[2], glm::vec2(210, 170));
}

TEST_F(Tree, NestedLayoutGroupsStackRowsAndGridCells) {
    ScreenRect& column = Element("column", nullptr, {0, 0}, {300, 400});
    auto& stack = column.sceneObject().Add<VerticalLayout>();
    stack.padding = {10, 10, 10, 10};
    stack.spacing = 5;
    stack.expandChildHeight = false;
    ScreenRect& header = Element("header", &column, {}, {0, 0});
    auto& hh = header.sceneObject().Add<LayoutHints>();
    hh.idealHeight = 30;
    ScreenRect& grid = Element("grid", &column, {}, {0, 0});
    auto& cells = grid.sceneObject().Add<GridLayout>();
    cells.cellSize = {50, 40};
    cells.cellSpacing = {10, 10};
    cells.lines = GridLayout::Lines::Columns;
    cells.lineCount = 3;
    ScreenRect* cell[5];
    for (int i = 0; i < 5; ++i) cell[i] = &Element("cell" + std::to_string(i), &grid, {}, {1, 1});
    canvas->LayoutNow();
    // The column: header at the top, the grid (two rows of cells) under it.
    EXPECT_EQ(header.screenRect(), (PixelRect{{10, 360}, {280, 30}}));
    EXPECT_EQ(grid.screenRect(), (PixelRect{{10, 265}, {280, 90}}));
    EXPECT_EQ(cell[0]->screenRect(), (PixelRect{{10, 315}, {50, 40}}));
    EXPECT_EQ(cell[2]->screenRect(), (PixelRect{{130, 315}, {50, 40}}));
    EXPECT_EQ(cell[4]->screenRect(), (PixelRect{{70, 265}, {50, 40}}));
    // A change settles again; an unchanged tree does no layout work.
    const auto settled = canvas->layoutCount();
    StepFrames(3);
    EXPECT_EQ(canvas->layoutCount(), settled);
    hh.idealHeight = 50;
    header.MarkChanged();
    canvas->LayoutNow();
    EXPECT_EQ(canvas->layoutCount(), settled + 1);
    EXPECT_EQ(grid.screenRect().min.y, 245);
}

TEST_F(Tree, ChangesWorkedOutAloneEndWhereASettleOfEverythingWould) {
    // Two columns of rows; each row lays out cells side by side and fits its height to them.
    std::vector<ScreenRect*> all;
    std::vector<LayoutHints*> hints;
    for (int c = 0; c < 2; ++c) {
        ScreenRect& column = Element("column", nullptr, {c * 300.0f, 0}, {280, 600});
        auto& stack = column.sceneObject().Add<VerticalLayout>();
        stack.spacing = 4;
        stack.expandChildHeight = false;
        all.push_back(&column);
        for (int r = 0; r < 3; ++r) {
            ScreenRect& row = ScreenRect::Create("row", &column);
            auto& line = row.sceneObject().Add<HorizontalLayout>();
            line.controlChildHeight = false;
            row.sceneObject().Add<LayoutHints>().idealHeight = 30;
            all.push_back(&row);
            for (int k = 0; k < 3; ++k) {
                ScreenRect& cell = ScreenRect::Create("cell", &row);
                hints.push_back(&cell.sceneObject().Add<LayoutHints>());
                hints.back()->idealWidth = 40;
                all.push_back(&cell);
            }
        }
    }
    ScreenRect& loose = Element("loose", nullptr, {700, 10}, {50, 50});
    all.push_back(&loose);
    Step();
    // A cell grows, another column's row changes height and a loose element moves, all at once.
    hints[4]->idealWidth = 90;
    hints[4]->sceneObject().Find<ScreenRect>()->MarkChanged();
    ScreenRect& otherRow = *all[14];  // the first row of the second column
    otherRow.sceneObject().Find<LayoutHints>()->idealHeight = 55;
    otherRow.MarkChanged();
    loose.SetAnchorOffset({720, 30});
    canvas->LayoutNow();
    std::vector<PixelRect> alone;
    for (ScreenRect* r : all) alone.push_back(r->screenRect());
    canvas->MarkTreeChanged();
    canvas->LayoutNow();
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->screenRect(), alone[i]) << "element " << i;
    EXPECT_EQ(loose.screenRect().min, glm::vec2(720, 30));
}

TEST_F(Tree, MovesCarryTheirSubtreeAlongWhereASettleOfEverythingWouldPutIt) {
    // A clipped viewport with content scrolled in it: rows, each with a label and a clipped
    // part of its own; beside it a column whose layout places its rows.
    ScreenRect& viewport = Element("viewport", nullptr, {100, 100}, {200, 150});
    viewport.sceneObject().Add<ClipArea>();
    ScreenRect& content = Element("content", &viewport, {0, -300}, {200, 450});
    std::vector<ScreenRect*> all{&viewport, &content};
    std::vector<ScreenRect*> rows;
    std::vector<Label*> labels;
    for (int i = 0; i < 4; ++i) {
        ScreenRect& row = Element("row", &content, {5, 400.0f - 50.0f * static_cast<float>(i)}, {190, 40});
        ScreenRect& label = Element("label", &row, {4, 4}, {100, 30});
        labels.push_back(&label.sceneObject().Add<Label>());
        ScreenRect& part = Element("part", &row, {120, 5}, {60, 30});
        part.sceneObject().Add<ClipArea>();
        ScreenRect& inner = Element("inner", &part, {30, 10}, {60, 10});
        rows.push_back(&row);
        for (ScreenRect* r : {&row, &label, &part, &inner}) all.push_back(r);
    }
    ScreenRect& column = Element("column", nullptr, {500, 100}, {100, 300});
    column.sceneObject().Add<VerticalLayout>().expandChildHeight = false;
    ScreenRect& laidOut = ScreenRect::Create("laidOut", &column);
    laidOut.sceneObject().Add<LayoutHints>().idealHeight = 40;
    all.push_back(&column);
    all.push_back(&laidOut);
    Step();
    const PixelRect laidOutBefore = laidOut.screenRect();

    auto settled = [&] {
        std::vector<std::pair<PixelRect, PixelRect>> out;  // each rectangle and what clips it
        for (ScreenRect* r : all) {
            PixelRect clip{};
            for (const Canvas::Node& n : canvas->nodes())
                if (n.rect == r && n.clipped) clip = n.clip;
            out.emplace_back(r->screenRect(), clip);
        }
        return out;
    };
    // Scrolled, a row moved through its transform, a part within another row moved, a label
    // changed inside the moved content, and an element its parent's layout places pushed.
    content.SetAnchorOffset({0, -220});
    rows[1]->SetLocalPosition(rows[1]->LocalPosition() + glm::vec3(7, -3, 0));
    rows[2]->transform().Child(1)->SetLocalPosition({100, 0, 0});
    labels[3]->SetText("Changed");
    laidOut.SetLocalPosition({50, 50, 0});
    canvas->LayoutNow();
    const auto alone = settled();
    canvas->MarkTreeChanged();
    canvas->LayoutNow();
    EXPECT_EQ(settled(), alone);
    EXPECT_EQ(content.screenRect().min, glm::vec2(100, -120));
    EXPECT_EQ(rows[0]->screenRect().min, glm::vec2(105, 280));
    EXPECT_EQ(rows[1]->screenRect().min, glm::vec2(112, 227));
    EXPECT_EQ(laidOut.screenRect(), laidOutBefore) << "its parent's layout decides its place";
    // The inner element of a moved part is clipped to the part where it lies now.
    const ScreenRect& movedPart = static_cast<ScreenRect&>(*rows[2]->transform().Child(1));
    for (const Canvas::Node& n : canvas->nodes())
        if (n.rect == movedPart.transform().Child(0)) {
            EXPECT_EQ(n.clip, movedPart.screenRect());
        }

    // A second move is heard though nothing read the pose since the first.
    content.SetLocalPosition(content.LocalPosition() + glm::vec3(0, 10, 0));
    canvas->LayoutNow();
    content.SetLocalPosition(content.LocalPosition() + glm::vec3(0, 10, 0));
    canvas->LayoutNow();
    EXPECT_EQ(content.anchorOffset(), glm::vec2(0, -200));
    EXPECT_EQ(rows[3]->screenRect().min, glm::vec2(105, 150));
}

TEST_F(Tree, LabelMarkupBecomesStyledRuns) {
    const auto runs = TextRun::Parse("<b>Bold *</b>: <color=#ff0000>red</color> <size=20>big</size> <x>");
    // A run ends where the style changes, so the plain text between two tags is a run of its own,
    // even a single space. The last space and the unknown tag share one style and stay together.
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(runs[0].text, "Bold *");
    EXPECT_TRUE(runs[0].bold);
    EXPECT_EQ(runs[1].text, ": ");
    EXPECT_EQ(runs[2].color, graphics::Color(1, 0, 0, 1));
    EXPECT_EQ(runs[3].text, " ");
    EXPECT_EQ(runs[4].size, 20.0f);
    EXPECT_EQ(runs[5].text, " <x>");  // an unknown tag stays text
    // A known tag is dropped even if it only sets alignment, but a closing tag that was never
    // opened stays as text.
    EXPECT_EQ(TextRun::Plain("<i>a</i><align=right>b</align></b>"), "ab</b>");
}

// Text too long for its box shrinks to a least size, then ends in an ellipsis; the stand-in
// measurer counts characters at 0.55 em and lines at 1.2 em.
TEST_F(Tree, ALabelShrinksAndEllipsisesToItsBox) {
    struct Case {
        const char* text;
        glm::vec2 box;
        float size, shrinkTo;
        bool ellipsis;
        float shown;
        std::vector<std::string> lines;
        bool overflows;
    };
    const Case cases[] = {
        {"Anna-Sophia", {110, 24}, 20, 14, true, 18, {"Anna-Sophia"}, false},                // shrinks: 18 fits
        {"Christopher", {60, 24}, 20, 14, true, 14, {"Christ\xE2\x80\xA6"}, false},           // at 14 still wide
        {"Maximilian Alexander", {200, 26}, 20, 20, true, 20, {"Maximilian\xE2\x80\xA6"}, false},  // one line of two
        {"\xC3\x85ngstr\xC3\xB6m", {40, 24}, 10, 0, true, 10, {"\xC3\x85ngstr\xE2\x80\xA6"}, false},  // cut between characters
        {"Christopher", {60, 24}, 20, 0, false, 20, {"Christopher"}, true},                // neither: it spills
        {"Ada", {60, 24}, 20, 10, true, 20, {"Ada"}, false},                                // fits: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScreenRect& r = Element(c.text, nullptr, {0, 0}, c.box);
        Label& label = r.sceneObject().Add<Label>();
        label.SetText(c.text);
        label.SetFontSize(c.size);
        label.shrinkTo = c.shrinkTo;
        label.ellipsis = c.ellipsis;
        canvas->LayoutNow();
        EXPECT_EQ(label.ShownFontSize(), c.shown);
        EXPECT_EQ(label.ShownLines(), c.lines);
        EXPECT_EQ(label.Overflows(), c.overflows);
    }
}

TEST_F(Tree, BadValuesAreRefusedOrClampedWithALogLine) {
    ScreenRect& r = Element("r", nullptr, {10, 10}, {50, 50});
    r.SetAnchorOffset({std::nanf(""), 0});
    r.SetSize({-5, 20});
    canvas->LayoutNow();
    EXPECT_EQ(r.screenRect(), (PixelRect{{10, 10}, {0, 20}}));
    EXPECT_TRUE(Logged(LogLevel::Warning, "not a number"));
    EXPECT_TRUE(Logged(LogLevel::Warning, "below 0"));
}

TEST_F(Tree, RayCastFindsFrontMostFirstAndSkipsWhatLetsHitsThrough) {
    Picture("back", nullptr, {0, 0}, {200, 200});
    ScreenRect& glass = Element("glass", nullptr, {0, 0}, {200, 200});
    auto& group = glass.sceneObject().Add<PanelGroup>();
    group.SetBlocksHits(false);
    group.SetOpacity(0.5f);
    Image& inside = Picture("inside", &glass, {0, 0}, {100, 100});
    Picture("decor", nullptr, {0, 0}, {50, 50}).SetHitTarget(false);
    // The point lies inside all four elements. The group lets hits through to what is behind its
    // child, and the decor is no hit target, which leaves the back picture.
    auto hits = UiEvents::RayCastAll({20, 20});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].object->name(), "back");
    EXPECT_FLOAT_EQ(inside.drawColor().a, 0.5f);
    group.SetBlocksHits(true);
    hits = UiEvents::RayCastAll({20, 20});
    // The glass has no image and adds no hit of its own; the second one is its child, which was
    // created after the back picture and so lies in front.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].object->name(), "inside");
    // Moving an element to the end of its parent's drawing order brings it to the front.
    root->transform().FindChild("back")->sceneObject().Find<ScreenRect>()->MoveToLast();
    hits = UiEvents::RayCastAll({20, 20});
    EXPECT_EQ(hits[0].object->name(), "back");
}

}  // namespace
}  // namespace engine::ui
