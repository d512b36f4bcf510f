#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollBar.h"
#include "tests/ui_controls/ListBoxFixture.h"

namespace ui_controls::test {
namespace {

using engine::input::Key;
using Pairs = std::vector<std::pair<std::string, int32_t>>;
using Ints = std::vector<int32_t>;

TEST_F(ListBoxTest, RowsAreKeyedByValueWithoutCaseAndLaidOutBelowTheTopBand) {
    MakeList();
    list->AddItem("1", "Ann", "", "10", "2", "FR");
    list->AddItem("2", "Ben");
    list->AddItem("a", "Cleo");
    list->AddItem(" A ", "Cleo again", "", "7");  // the same row: case and blanks do not count
    list->AddItem("2", "Ben two", "", "20");
    ASSERT_EQ(list->Items().size(), 3u);
    EXPECT_EQ(list->GetTextByIndex(1), "Ben two");
    EXPECT_EQ(list->GetSubTextByValue(2), "20");
    EXPECT_EQ(list->GetTextByValue("A"), "Cleo again");
    EXPECT_EQ(list->GetValueByIndex(2), "A");

    // Exact forms do not fold case.
    list->SetItemTextByValue("a", "nobody");
    EXPECT_EQ(list->GetTextByIndex(2), "Cleo again");
    list->SetItemTextByValue("A", "Cleo");
    EXPECT_EQ(list->GetTextByIndex(2), "Cleo");

    // The row's parts, by position.
    ListBoxLineItem& first = *list->Items()[0];
    EXPECT_EQ(first.PositionLabel()->text(), "1");
    EXPECT_EQ(first.MainLabel()->text(), "Ann");
    EXPECT_EQ(first.SubLabel()->text(), "10");
    EXPECT_EQ(first.BadgeLabel()->text(), "2");
    EXPECT_EQ(first.CountryLabel()->text(), "FR");
    EXPECT_EQ(first.sceneObject().name(), "Ann");

    Step();
    EXPECT_FLOAT_EQ(first.transform().LocalPosition().y, -(360.0f + 4.0f));
    EXPECT_FLOAT_EQ(list->Items()[2]->transform().LocalPosition().y, -(360.0f + 4.0f + 2 * 40.0f));
    EXPECT_FLOAT_EQ(list->ContainerRect()->size().y, 4.0f + 40.0f * 3 + 360.0f);
    EXPECT_FLOAT_EQ(first.Width(), 384.0f - 8.0f);

    // The avatar icon shows the code; a row whose code is cut short or chooses nothing shows
    // no icon at all, and gets it back once it has one.
    list->AddItem("8", "Dee", "2,1,1,1,1");
    list->AddItem("9", "Eve", "2,1,1,1");
    EXPECT_NE(list->Items()[3]->AvatarIcon()->bg_sprite, nullptr);
    EXPECT_TRUE(list->Items()[3]->AvatarIcon()->sceneObject().IsActive());
    EXPECT_EQ(list->Items()[4]->AvatarIcon()->bg_sprite, nullptr);
    EXPECT_FALSE(list->Items()[4]->AvatarIcon()->sceneObject().IsActive());
    list->Items()[4]->SetAvatar("3,1,1,1,1");
    EXPECT_TRUE(list->Items()[4]->AvatarIcon()->sceneObject().IsActive());
    EXPECT_NE(list->Items()[4]->AvatarIcon()->bg_sprite, nullptr);
    list->AddItem("10", "Fay", "0,0,0,0,0");  // never chose one
    EXPECT_FALSE(list->Items()[5]->AvatarIcon()->sceneObject().IsActive());
    list->RemoveItemByValue("10");
    // What the icon itself takes shows: fields past the fifth, a trailing comma, a field that
    // chooses nothing beside ones that do.
    for (const char* code : {"1,2,3,4,5,6", "1,2,3,4,5,", "9,2,3,4,5", " 4 , x,0,0,0"}) {
        list->AddItem("11", "Gus", code);
        EXPECT_TRUE(list->Items()[5]->AvatarIcon()->sceneObject().IsActive()) << code;
        list->RemoveItemByValue("11");
    }
    // Nor does the icon picture show before it has a picture, or once a refill dropped it.
    EXPECT_FALSE(list->Items()[3]->IconImage()->sceneObject().IsActive());
    list->Items()[3]->SetIcon(std::make_shared<engine::graphics::Sprite>());
    EXPECT_TRUE(list->Items()[3]->IconImage()->sceneObject().IsActive());
    list->AddItem("8", "Dee", "2,1,1,1,1");
    EXPECT_FALSE(list->Items()[3]->HasIcon());
    EXPECT_FALSE(list->Items()[3]->IconImage()->sceneObject().IsActive());
    list->RemoveItemByValue("8");
    list->RemoveItemByValue("9");

    // Bad input changes nothing.
    list->RemoveItemByIndex(3);
    list->RemoveItemByValue("zzz");
    list->SelectByIndex(3);
    list->SelectByIndex(-2);
    EXPECT_EQ(list->Items().size(), 3u);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(list->GetTextByIndex(7), "");
    EXPECT_EQ(list->GetIntValueByIndex(-1), -1);
}

TEST_F(ListBoxTest, WithoutARowTemplateNothingIsAddedAndTheDesignerIsTold) {
    MakeList();
    // The template is what new rows are made from; without it AddItem logs an error that starts
    // with the list's name and leaves the list as it was.
    list->ListBoxLineItemTemplateObject = nullptr;
    list->AddItem("1", "Ann");
    EXPECT_TRUE(list->Items().empty());
    EXPECT_TRUE(Logged(engine::LogLevel::Error, "Board is Missing the Line Item Prefab. Please add the Prefab."));
}

TEST_F(ListBoxTest, PointerSelectsWithClickShiftClickControlClickAndDoubleClick) {
    ListBoxControl::OffsetTop = 0.0f;
    MakeList(true);
    list->AllowDoubleClick(true);
    Fill({"0", "1", "2", "3", "4", "5", "6"});
    // Row 4 is disabled so that the shift range below has a gap to step over.
    list->DisableByIndex(4);
    StepFrames(4);

    // RowPoint(2) is y = 520 - 4 - 80 - 18 = 418, the middle of the third row. It only holds once
    // the rows have been laid out, hence the frames stepped above.
    device->Now().Click(RowPoint(2));
    StepFrames(3);
    EXPECT_EQ(list->SelectedIndex(), 2);
    EXPECT_EQ(Selected(), Ints{2});
    EXPECT_TRUE(list->Items()[2]->Selected());

    // A range from the anchor, past the disabled row; the anchor stays.
    device->Now().Press(Key::LeftShift).Click(RowPoint(5)).Then(2).Release(Key::LeftShift);
    StepFrames(4);
    EXPECT_EQ(list->SelectedIndex(), 2);
    EXPECT_EQ(Selected(), (Ints{2, 3, 5}));

    // Control toggles one row in and one out.
    device->Now().Press(Key::RightControl).Click(RowPoint(0)).Then(2).Click(RowPoint(3)).Then(2).Release(Key::RightControl);
    StepFrames(6);
    // Indexes are kept in the order they were picked, not in row order: 3 drops out, 2 and 5 keep
    // their places and 0 goes to the end. The joined values follow the same order.
    EXPECT_EQ(Selected(), (Ints{2, 5, 0}));
    EXPECT_FALSE(list->Items()[3]->Selected());
    EXPECT_EQ(list->SelectedValuesString(), "2|5|0");

    // Shift on the anchor itself selects that row only.
    device->Now().Press(Key::LeftShift).Click(RowPoint(2)).Then(2).Release(Key::LeftShift);
    StepFrames(4);
    EXPECT_EQ(Selected(), Ints{2});

    // Two quick clicks: a plain selection, then the double click.
    device->Now().Click(RowPoint(6)).Then(2).Click(RowPoint(6));
    StepFrames(4);
    EXPECT_EQ(Selected(), Ints{6});
    EXPECT_EQ(seen.back(), (std::pair<std::string, int32_t>{"double", 6}));

    // The disabled row cannot be clicked.
    const std::size_t events = seen.size();
    device->Now().Click(RowPoint(4));
    StepFrames(3);
    EXPECT_EQ(seen.size(), events);
}

TEST_F(ListBoxTest, WithoutMultipleSelectionModifiersActAsPlainClicks) {
    ListBoxControl::OffsetTop = 0.0f;
    MakeList(false);
    Fill({"0", "1", "2", "3"});
    StepFrames(4);
    device->Now().Click(RowPoint(1)).Then(3).Press(Key::LeftShift).Click(RowPoint(3)).Then(2).Release(Key::LeftShift);
    // This goes on with the script begun above, using Then where Now would start afresh. The
    // twelve frames play both parts, and each of the three clicks replaces the selection and
    // reports one change.
    device->Then(2).Press(Key::LeftControl).Click(RowPoint(0)).Then(2).Release(Key::LeftControl);
    StepFrames(12);
    EXPECT_EQ(Selected(), Ints{0});
    EXPECT_EQ(seen, (Pairs{{"change", 1}, {"change", 3}, {"change", 0}}));
    // Double clicks are reported only where allowed.
    EXPECT_FALSE(list->AllowDoubleClick());
}

TEST_F(ListBoxTest, RemovingRenumbersAndClearsTheSelection) {
    MakeList(true);
    Fill({"a", "b", "c"});
    list->SelectByIndex(2);
    // The last argument adds the row to the selection instead of replacing it, so rows 2 and 0 are
    // both selected.
    list->SelectByIndex(0, false, true);
    // Row 1 is not selected, yet removing it clears the whole selection. Row c moves from index 2
    // to 1, and an index kept from before would point at the wrong row.
    list->RemoveItemByIndex(1);
    ASSERT_EQ(list->Items().size(), 2u);
    EXPECT_EQ(list->Items()[1]->Index(), 1);
    EXPECT_EQ(list->GetValueByIndex(1), "c");
    EXPECT_EQ(list->SelectedIndex(), -1);
    EXPECT_TRUE(list->SelectedIndexes().empty());
    EXPECT_FALSE(list->SelectedValue().has_value());
    EXPECT_EQ(list->SelectedValueInt(), -1);
    // The removed value can come back as a new row.
    list->AddItem("B", "Bee");
    EXPECT_EQ(list->GetTextByValue("b"), "Bee");
    EXPECT_EQ(list->Items().size(), 3u);

    list->SelectByIndex(-1);
    EXPECT_EQ(seen.back(), (std::pair<std::string, int32_t>{"change", -1}));
    list->Clear();
    EXPECT_TRUE(list->Items().empty());
    // Items is empty as soon as Clear returns; the container's children are counted only after two
    // more frames.
    StepFrames(2);
    EXPECT_EQ(list->ContainerRect()->ChildCount(), 0u);
}

TEST_F(ListBoxTest, SelectionReadOutsSortingAndMoving) {
    MakeList(true);
    // The value holds a bar on purpose, the same sign that joins the selected values.
    list->AddItem("12,5|x", "pear", "", "3");
    list->AddItem("  ", "blank", "", "1");
    list->AddItem("b", "Apple", "", "2");
    list->SelectByIndex(0);
    list->SelectByIndex(1, false, true);
    list->SelectByIndex(2, false, true);
    EXPECT_EQ(list->SelectedValuesString(), "12,5|x|b");  // the blank value is left out
    // SelectedArrayValue splits the value of the first selected row, not the joined string: 12,5|x
    // has the pieces 12,5 and x, so piece 2 is empty although b is selected too. As a number, 12,5
    // loses its comma and becomes 125, and x gives 0.
    EXPECT_EQ(list->SelectedArrayValue(0), "12,5");
    EXPECT_EQ(list->SelectedArrayValueInt(0), 125);
    EXPECT_EQ(list->SelectedArrayValue(1), "x");
    EXPECT_EQ(list->SelectedArrayValueInt(1), 0);
    EXPECT_EQ(list->SelectedArrayValue(2), "");
    EXPECT_EQ(list->SelectedText(), "pear");

    list->Unselect();
    list->SortByText();
    EXPECT_EQ(list->GetTextByIndex(0), "Apple");
    EXPECT_EQ(list->GetTextByIndex(2), "pear");
    // Sorting moves the rows on the screen as well as in the list: the third is now 4 + 80 = 84
    // down.
    EXPECT_FLOAT_EQ(list->Items()[2]->Y(), -(4.0f + 40.0f * 2));
    list->SortBySubText();
    EXPECT_EQ(list->GetTextByIndex(0), "blank");

    list->SelectByValue("B");  // Apple, now row 1
    EXPECT_EQ(list->SelectedIndex(), 1);
    // Apple trades places with pear, and the selection goes with it from index 1 to 2. A move past
    // either end returns false.
    EXPECT_TRUE(list->MoveItemDown(1));
    EXPECT_EQ(list->GetTextByIndex(2), "Apple");
    EXPECT_EQ(list->SelectedIndex(), 2);
    EXPECT_TRUE(list->IsSelectedByIndex(2));
    EXPECT_FALSE(list->MoveItemDown(2));
    EXPECT_FALSE(list->MoveItemUp(0));
    // A text that no row has clears the selection instead of leaving the old one.
    list->SelectByText("nothing like it");
    EXPECT_EQ(list->SelectedIndex(), -1);
}

TEST_F(ListBoxTest, TitleHideAndShow) {
    MakeList();
    list->Title("  Top students ");
    EXPECT_EQ(list->Title(), "Top students");
    EXPECT_TRUE(list->ListBoxTitle->sceneObject().IsActive());
    EXPECT_TRUE(list->IsShown());
    list->Hide();
    EXPECT_FALSE(list->IsShown());
    EXPECT_FALSE(list->ListBoxTitle->sceneObject().IsActive());
    list->Show();
    EXPECT_TRUE(list->IsShown());
    // An empty title switches the title object off, even while the list itself is shown.
    list->Title("");
    EXPECT_FALSE(list->ListBoxTitle->sceneObject().IsActive());
}

TEST_F(ListBoxTest, AddingRowsKeepsTheViewWhereItWasAndSetToIndexScrollsToTheRow) {
    ListBoxControl::OffsetTop = 0.0f;
    MakeList();
    for (int i = 0; i < 40; ++i) list->AddItem(i, "Row " + std::to_string(i));
    StepFrames(5);
    auto* bar = list->ScrollBarObject->Find<engine::ui::ScrollBar>();
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    list->SetToBottom();
    StepFrames(5);
    EXPECT_FLOAT_EQ(bar->value(), 0.0f);
    // The bar is at the bottom, so a longer list must not push it away from 0.
    list->AddItem(40, "Row 40");
    StepFrames(5);
    EXPECT_FLOAT_EQ(bar->value(), 0.0f);

    // Row 20 of 41: d = 40 x 20, a = 4 + 40 x 39, the view 470 high; d < a - 470, so the
    // bar goes to 1 - 800 / 1094.
    list->SetToIndex(20);
    StepFrames(5);
    EXPECT_NEAR(bar->value(), 1.0f - 800.0f / 1094.0f, 1e-5f);
    // Row 0 has d = 0, so the same formula gives 1, the top.
    list->SetToIndex(0);
    StepFrames(5);
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
}

}  // namespace
}  // namespace ui_controls::test
