#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/ui/Label.h"
#include "tests/engine/ui/UiFixture.h"
#include "ui_controls/ControlBuilder.h"
#include "ui_controls/ListBoxControl.h"

namespace ui_controls::test {

// The list boxes' top band is process-wide: every case starts from the value the process
// started with and leaves it so, whatever it changes meanwhile.
class KeepsOffsetTop {
protected:
    KeepsOffsetTop() { ListBoxControl::OffsetTop = Initial(); }
    ~KeepsOffsetTop() { ListBoxControl::OffsetTop = Initial(); }

private:
    static float Initial() {
        static const float initial = ListBoxControl::OffsetTop;
        return initial;
    }
};

// A 400 x 500 list box at (100, 50) on the 800 x 600 test screen: a 30-high title band, then
// the scroll view (384 wide, its top edge at y = 520) and the scroll bar; rows are 36 high with
// 4 of spacing. Events are recorded as (kind, index) pairs.
class ListBoxTest : public engine::ui::test::UiTest, private KeepsOffsetTop {
protected:
    ListBoxControl& MakeList(bool multi = false) {
        list = &ControlBuilder::BuildListBox("Board", Root(), {100, 50}, {400, 500});
        list->CanMultiSelect = multi;
        list->OnChange.Add([this](engine::SceneObject*, int32_t i) { seen.emplace_back("change", i); });
        list->OnDoubleClick.Add([this](engine::SceneObject*, int32_t i) { seen.emplace_back("double", i); });
        Step();
        return *list;
    }
    void Fill(const std::vector<std::string>& values) {
        for (const auto& v : values) list->AddItem(v, "Row " + v);
    }
    // Where row i is on the screen while the list shows its top and the top band is empty.
    glm::vec2 RowPoint(int i) const { return {200.0f, 520.0f - 4.0f - 40.0f * static_cast<float>(i) - 18.0f}; }
    std::vector<int32_t> Selected() const { return list->SelectedIndexes(); }

    ListBoxControl* list = nullptr;
    std::vector<std::pair<std::string, int32_t>> seen;
};

}  // namespace ui_controls::test
