#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/DropDownMenu.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutHints.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleSet.h"
#include "engine/ui/VerticalLayout.h"
#include "tests/engine/ui/UiFixture.h"

namespace engine::ui {
namespace {

using input::Key;

// A 160 x 30 menu whose list template (inactive, 150 high) hangs below it: a vertical stack
// with one 30-high row (a toggle with a label) that is copied per option.
class DropDown : public test::UiTest {
protected:
    DropDownMenu& Menu(glm::vec2 at) {
        ScreenRect& field = Element("menu", nullptr, at, {160, 30});
        field.sceneObject().Add<Image>();
        auto& menu = field.sceneObject().Add<DropDownMenu>();
        auto& captionRect = ScreenRect::Create("caption", &field);
        captionRect.Fill();
        menu.caption = &captionRect.sceneObject().Add<Label>();

        auto& list = ScreenRect::Create("template", &field);
        list.SetAnchors({0, 0}, {1, 0});
        list.SetPivot({0.5f, 1});
        list.SetExtraSize({0, 150});
        list.sceneObject().Add<Image>();
        list.sceneObject().Add<VerticalLayout>().expandChildHeight = false;
        auto& row = ScreenRect::Create("row", &list);
        row.sceneObject().Add<Image>();
        row.sceneObject().Add<LayoutHints>().idealHeight = 30;
        menu.rowToggle = &row.sceneObject().Add<Toggle>();
        auto& text = ScreenRect::Create("text", &row);
        text.Fill();
        menu.rowLabel = &text.sceneObject().Add<Label>();
        list.sceneObject().Activate(false);
        menu.listTemplate = &list.sceneObject();
        menu.AddTextOptions({"Apple", "--------------", "Cherry"});
        menu.valueChanged.Add([this](int v) { chosen.push_back(v); });
        return menu;
    }
    std::vector<int> chosen;
};

TEST_F(DropDown, OpensBelowAndIsChosenByPointerOutsideClickKeepsTheValue) {
    DropDownMenu& menu = Menu({100, 300});
    Step();
    EXPECT_EQ(menu.caption->text(), "Apple");

    device->Now().Click({180, 315});
    StepFrames(2);
    ASSERT_TRUE(menu.IsOpen());
    std::vector<Toggle*> rows = menu.OpenRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0]->checked());
    EXPECT_EQ(rows[2]->sceneObject().FindBelow<Label>()->text(), "Cherry");
    auto* listRect = dynamic_cast<ScreenRect*>(&menu.openList()->transform());
    EXPECT_EQ(listRect->screenRect().max().y, 300.0f);
    EXPECT_EQ(menu.openList()->Parent(), root.Get());  // drawn over everything

    // The separator row cannot be chosen; the third row can, once.
    rows[1]->SetUsable(false);
    device->Now().Click({180, 255}).Then(2).Click({180, 225});
    StepFrames(4);
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(menu.caption->text(), "Cherry");

    // Open and click outside: closed, value kept.
    device->Now().Click({180, 315}).Then(2).Click({700, 50});
    StepFrames(4);
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_EQ(menu.value(), 2);
    EXPECT_EQ(chosen, std::vector<int>{2});

    // A value past the options is clamped with a line.
    menu.SetValue(7);
    EXPECT_EQ(menu.value(), 2);
    EXPECT_TRUE(Logged(LogLevel::Warning, "past its 3 options"));
}

TEST_F(DropDown, KeysOpenMoveOverUnselectableRowsChooseAndEscape) {
    DropDownMenu& menu = Menu({100, 300});
    Step();
    events->SetSelected(&menu.sceneObject());
    device->Now().Tap(Key::Enter);
    StepFrames(2);
    ASSERT_TRUE(menu.IsOpen());
    menu.OpenRows()[1]->SetUsable(false);
    EXPECT_EQ(events->selected(), &menu.OpenRows()[0]->sceneObject());

    // Down steps over the separator to the third row; Enter chooses it and selects the menu.
    device->Now().Tap(Key::Down).Then(2).Tap(Key::Enter);
    StepFrames(4);
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(events->selected(), &menu.sceneObject());

    // Escape closes without choosing.
    device->Now().Tap(Key::Enter).Then(2).Tap(Key::Up).Then(2).Tap(Key::Escape);
    StepFrames(6);
    EXPECT_FALSE(menu.IsOpen());
    EXPECT_EQ(chosen, std::vector<int>{2});
}

TEST_F(DropDown, OpensAboveWhereThereIsNoRoomBelow) {
    DropDownMenu& menu = Menu({100, 40});
    Step();
    menu.Open();
    ASSERT_TRUE(menu.IsOpen());
    Step();
    auto* listRect = dynamic_cast<ScreenRect*>(&menu.openList()->transform());
    EXPECT_EQ(listRect->screenRect().min.y, 70.0f);
    EXPECT_EQ(listRect->screenRect().size.y, 150.0f);
}

}  // namespace
}  // namespace engine::ui
