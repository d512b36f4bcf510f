#include <gtest/gtest.h>

#include "engine/ui/Label.h"
#include "tests/engine/ui/UiFixture.h"
#include "ui_controls/ControlBuilder.h"
#include "ui_controls/DropDownListControl.h"
#include "tests/ui_controls/ListBoxFixture.h"

namespace ui_controls::test {
namespace {

// A 200 x 30 field with a 150-high list; the rows are 30 high.
class DropDownListTest : public engine::ui::test::UiTest, private KeepsOffsetTop {
protected:
    // OffsetTop is static and shared by list boxes; at zero no top band shifts the rows that the
    // tests click.
    DropDownListTest() { ListBoxControl::OffsetTop = 0.0f; }

    // The handler is attached before the rows are added, so a selection made while the list fills
    // lands in chosen too. A test that counts later choices clears chosen first.
    DropDownListControl& Make(glm::vec2 at, const std::string& starting = {}) {
        ddl = &ControlBuilder::BuildDropDownList("Colour", Root(), at, {200, 30}, 150);
        ddl->StartingValue(starting);
        ddl->OnSelectionChange.Add([this](engine::SceneObject*, int32_t i) { chosen.push_back(i); });
        for (const char* colour : {"Red", "Green", "Blue"}) ddl->AddItem(colour, colour);
        StepFrames(5);
        return *ddl;
    }
    // 15 in from the right edge of the 200-wide field, at half its 30 height.
    glm::vec2 Button(glm::vec2 at) const { return at + glm::vec2(185, 15); }
    engine::ui::PixelRect ListOnScreen() const {
        return static_cast<engine::ui::ScreenRect&>(ddl->DdlListBox->transform()).screenRect();
    }
    std::string Field() const { return ddl->SelectedTextObject->text(); }

    DropDownListControl* ddl = nullptr;
    std::vector<int32_t> chosen;
};

TEST_F(DropDownListTest, DropsBelowChoosesARowAndFolds) {
    const glm::vec2 at{100, 400};
    Make(at, "green");
    EXPECT_EQ(Field(), "Green");
    EXPECT_FALSE(ddl->DdlListBox->IsShown());

    device->Now().Click(Button(at));
    StepFrames(5);
    ASSERT_TRUE(ddl->DroppedDown());
    EXPECT_TRUE(ddl->DdlListBox->IsShown());
    // The field's lower edge is at y = 400, as y grows upwards; the list starts 2 below it.
    EXPECT_EQ(ListOnScreen().max().y, 398.0f);
    // The list's holder is drawn over its siblings while dropped.
    auto& holder = *ddl->DdlListBox->transform().Parent();
    EXPECT_EQ(holder.IndexInParent(), holder.Parent()->ChildCount() - 1);

    chosen.clear();
    // Row 2 (Blue): 4 + 2 x 34 below the list's top, half a row further.
    device->Now().Click({200, 398 - 4 - 2 * 34 - 15});
    StepFrames(10);
    EXPECT_FALSE(ddl->DroppedDown());
    EXPECT_EQ(chosen, std::vector<int32_t>{2});
    EXPECT_EQ(Field(), "Blue");
    // Folding puts the holder back at its own place among its siblings, so the raised drawing
    // order does not outlast the drop.
    EXPECT_EQ(holder.IndexInParent(), static_cast<std::size_t>(ddl->ControlIndex()));
}

TEST_F(DropDownListTest, NearTheBottomItOpensAboveAndAnOutsideClickFoldsIt) {
    // With the field's lower edge at 60, a 150-high list would run off the screen's bottom. The
    // field's top is 60 + 30 = 90, the lowest the list may start.
    const glm::vec2 at{100, 60};
    Make(at, "purple");
    EXPECT_EQ(Field(), "Select Item...");  // no row has the starting value
    device->Now().Click(Button(at));
    StepFrames(5);
    ASSERT_TRUE(ddl->DroppedDown());
    EXPECT_GE(ListOnScreen().min.y, 90.0f);  // above the field
    EXPECT_LE(ListOnScreen().max().y, 600.0f);

    // Inside the border: still dropped.
    device->Now().Click({ListOnScreen().max().x + 20, ListOnScreen().centre().y});
    StepFrames(10);
    EXPECT_TRUE(ddl->DroppedDown());
    // Well outside: folded, nothing chosen.
    device->Now().Click({700, 550});
    StepFrames(10);
    EXPECT_FALSE(ddl->DroppedDown());
    EXPECT_FALSE(ddl->DdlListBox->IsShown());
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(Field(), "Select Item...");
}

TEST_F(DropDownListTest, OperationsGoToTheInnerListAndTheFieldFollows) {
    Make({100, 400});
    // The value is matched without case: RED finds the row Red.
    ddl->SelectByValue("RED");
    EXPECT_EQ(Field(), "Red");
    EXPECT_EQ(ddl->SelectedIndex(), 0);
    EXPECT_EQ(ddl->SelectedValuesString(), "Red");
    EXPECT_EQ(ddl->SelectedText(), "");  // its own list stays empty
    ddl->Unselect();
    EXPECT_EQ(Field(), "Select Item...");
    ddl->AddItem("Pink", "Pink", "", "sub", "badge", "country");
    // The sub text, badge and country are passed last, yet the inner row ends up with an empty
    // badge.
    EXPECT_EQ(ddl->DdlListBox->Items().back()->BadgeText(), "");
    ddl->Clear();
    EXPECT_TRUE(ddl->DdlListBox->Items().empty());
    ddl->Hide();
    EXPECT_FALSE(ddl->SelectedTextObject->sceneObject().IsActive());
    ddl->Show();
    EXPECT_TRUE(ddl->SelectedTextObject->sceneObject().IsActive());
    // Show brings the field back but leaves the list folded.
    EXPECT_FALSE(ddl->DroppedDown());
}

// The inner list lives beside the field, so it can outlive it: a row chosen after the field is
// gone reaches no handler of the field.
TEST_F(DropDownListTest, TheInnerListOutlivesTheFieldWithoutCallingIntoIt) {
    Make({100, 400}, "green");
    engine::Ref<ListBoxControl> list = ddl->DdlListBox;
    ASSERT_TRUE(list);
    ASSERT_EQ(list->OnChange.Count(), 1u);
    chosen.clear();
    engine::Destroy(ddl->sceneObject());
    ddl = nullptr;
    StepFrames(2);
    ASSERT_TRUE(list) << "the list went with the field";
    EXPECT_EQ(list->OnChange.Count(), 0u);
    list->SelectByIndex(2);
    StepFrames(2);
    EXPECT_EQ(list->SelectedIndex(), 2);
    EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace ui_controls::test
