/*
 * Keeps a scrolling list of rows copied from a template object, with lookup, selection, sorting,
 * moving and editing. `_items` holds the rows in display order and each row also carries its own
 * index; the two must agree, because `byValue_` finds a row by its value and then trusts the index
 * the row reports. Adding, removing and clearing end in ResizeContainer, which sets the content
 * height and restarts the scroll routine. The selection is an anchor, `_intSelectedItem`, plus
 * `_intSelectedList`, and both hold positions, not rows. In DropDownList mode much of this is
 * skipped.
 */
#include "ui_controls/ListBoxControl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Numbers.h"
#include "engine/data/Text.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/ScreenScaler.h"
#include "engine/ui/ScrollBar.h"
#include "engine/ui/ScrollView.h"

using engine::Ref;
using engine::SceneObject;
using engine::ui::ScreenRect;

namespace {

std::string Lower(std::string_view text) { return engine::data::ToLower(text); }
// The form in which values are stored in and looked up from `byValue_`: " Abc " and "abc" are the
// same key, so they can't be two rows.
std::string Key(std::string_view value) { return Lower(engine::data::Trim(value)); }

// Gives null both for an empty reference and for an object whose transform is not a ScreenRect, so
// callers need only one test.
ScreenRect* RectOf(const Ref<SceneObject>& object) {
    return object ? dynamic_cast<ScreenRect*>(&object->transform()) : nullptr;
}

// The size a rectangle will settle to: its size delta when its anchors meet, else the last
// settled size (a template is never settled).
glm::vec2 SizeOf(const ScreenRect& rect) {
    return rect.anchorLow() == rect.anchorHigh() ? rect.extraSize() : rect.size();
}

}  // namespace

ListBoxControl::ListBoxControl(const ListBoxControl& other) = default;
ListBoxControl::~ListBoxControl() = default;

// ---- parts ----------------------------------------------------------------------------

ScreenRect* ListBoxControl::ContainerRect() const { return RectOf(ScrollContainerObject); }
ScreenRect* ListBoxControl::ScrollRect() const { return RectOf(ScrollRectObject); }
engine::ui::ScrollBar* ListBoxControl::Bar() const {
    return ScrollBarObject ? ScrollBarObject->Find<engine::ui::ScrollBar>() : nullptr;
}
engine::ui::ScrollView* ListBoxControl::View() const {
    return ScrollRectObject ? ScrollRectObject->Find<engine::ui::ScrollView>() : nullptr;
}
engine::ui::Image* ListBoxControl::BackgroundImage() const { return sceneObject().Find<engine::ui::Image>(); }

// Gives null for an index out of range, including the -1 that the lookups return for "not found".
// The methods that take an index lean on this, so they can be handed a failed lookup and do
// nothing.
ListBoxLineItem* ListBoxControl::Row(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(_items.size())) return nullptr;
    return _items[static_cast<std::size_t>(index)].Get();
}

// ---- lifecycle --------------------------------------------------------------------------

void ListBoxControl::OnCreated() {
    _intSelectedItem = -1;
    if (_lbMode == ListBoxModes::DropDownList) return;
    if (ScreenRect* container = ContainerRect()) {
        // Sizes are only known after a layout pass, so one is forced before the parent's width is
        // read.
        container->LayoutNow();
        if (ScreenRect* parent = container->ParentRect()) container->SetSize({parent->size().x, container->size().y});
    }
}

void ListBoxControl::OnEnabled() {
    // Startup sets `_blnInitialized` at its end, so enabling the list again later does not run the
    // start-up twice in ListBox mode.
    if (!_blnInitialized && sceneObject().IsActive()) Startup();
    if (_lbMode == ListBoxModes::ListBox) ResizeContainer();
}

void ListBoxControl::Startup() {
    // The content takes the view's width before rows are added, because AddItem works out the
    // width of a row from it.
    if (ScreenRect* container = ContainerRect()) {
        container->LayoutNow();
        if (ScreenRect* view = ScrollRect()) container->SetSize({view->size().x, container->size().y});
    }
    if (auto* view = View()) view->sensitivity = Height - Spacing;
    if (auto* bar = Bar()) bar->SetStepCount(1);
    if (_lbMode == ListBoxModes::DropDownList) return;
    ApplyTitle();
    // This only reports the problem; AddItem tests the template again and refuses to add a row
    // without it.
    if (!ListBoxLineItemTemplateObject || !ListBoxLineItemTemplateObject->Find<ListBoxLineItem>())
        engine::Log::Error(sceneObject().name() + " is Missing the Line Item Prefab. Please add the Prefab.", this);
    for (const StartingListItem& item : _startArray) AddItem(item.Value, item.Text, item.Icon, item.SubText);
    StartScroll(1.0f);
    _blnInitialized = true;
}

// ---- adding -----------------------------------------------------------------------------

void ListBoxControl::AddItem(const std::string& strValue, const std::string& strText, const std::string& strIcon,
                             const std::string& strSub, const std::string& strBadge, const std::string& strCountry) {
    SceneObject* templateObject = ListBoxLineItemTemplateObject.Get();
    if (!templateObject || !templateObject->Find<ListBoxLineItem>()) {
        engine::Log::Error(sceneObject().name() + " is Missing the Line Item Prefab. Please add the Prefab.", this);
        return;
    }
    // A value already in the list updates its row in place: the position and the row count stay as
    // they are, and OnAddListItem is not raised. An empty value is a key like any other, so a
    // second row with an empty value replaces the first one's contents.
    if (const int32_t found = IndexOfValue(strValue); found >= 0) {
        ListBoxLineItem& row = *Row(found);
        row.Value(strValue);
        row.Text(strText);
        row.SubText(strSub);
        row.BadgeText(strBadge);
        row.Country(strCountry);
        row.ClearIcon();
        return;
    }
    ScreenRect* container = ContainerRect();
    if (!container) {
        engine::Log::Error(sceneObject().name() + " has no content container for its rows", this);
        return;
    }
    const auto* templateRect = dynamic_cast<const ScreenRect*>(&templateObject->transform());
    SceneObject& copy = engine::Copy(*templateObject, container);
    auto& rect = static_cast<ScreenRect&>(copy.transform());
    // Under a scaler that follows the screen, the copy is put back to unit scale whatever scale it
    // came with.
    if (auto* scaler = container->sceneObject().FindAbove<engine::ui::ScreenScaler>(); scaler && scaler->FollowsScreen())
        rect.SetScale({1.0f, 1.0f});
    // Needs no null test, as the template was found above to have a ListBoxLineItem and this is a
    // copy of it.
    ListBoxLineItem& row = *copy.Find<ListBoxLineItem>();
    row.ListBoxControlObject = &sceneObject();
    // The size before the row is appended is the slot it will get from emplace_back below.
    row.Index(static_cast<int32_t>(_items.size()));
    row.Spacing(Spacing);
    const glm::vec2 own = templateRect ? SizeOf(*templateRect) : glm::vec2(0.0f);
    // Leaves a gap of Spacing on both sides: a container 500 wide with a spacing of 4 gives a row
    // of 492.
    row.Width(container->size().x - 2.0f * Spacing);
    // A list with no set height adopts the template's at the first row. Storing it in Height keeps
    // later rows and the content height in step with that row.
    if (Height > 0.0f) row.Height(Height);
    else {
        row.Height(own.y);
        Height = own.y;
    }
    row.ItemNormalColor(ItemNormalColor);
    row.ItemHighlightColor(ItemHighlightColor);
    row.ItemSelectedColor(ItemSelectedColor);
    row.ItemDisabledColor(ItemDisabledColor);
    row.Value(strValue);
    row.Text(strText);
    row.SubText(strSub);
    row.BadgeText(strBadge);
    row.Country(strCountry);
    row.SetAvatar(strIcon);
    // Handlers get the row with its contents filled in but before it joins `_items`, so the
    // methods that take an index can't reach it yet. AutoSize comes after them and so sees what
    // they changed.
    OnAddListItem.Invoke(&copy, row.Index());
    row.AutoSize();
    _items.emplace_back(&row);
    byValue_[Key(row.Value())] = &row;
    ++_intItemCount;
    ResizeContainer();
}

void ListBoxControl::AddItem(const std::string&, const std::string&, engine::graphics::SpritePtr, const std::string&,
                             const std::string&, const std::string&) {}

void ListBoxControl::AddItem(const std::string& strValue, const std::string& strText, const std::string& strIcon,
                             int32_t intSub) {
    AddItem(strValue, strText, strIcon, engine::data::ToText(intSub));
}

void ListBoxControl::AddItem(const std::string& strValue, const std::string& strText, const std::string& strIcon,
                             float fSub) {
    AddItem(strValue, strText, strIcon, engine::data::FloatToText(fSub));
}

void ListBoxControl::AddItem(const std::vector<std::string>& strValues, const std::string& strText,
                             const std::string& strIcon, const std::string& strSub) {
    // Several values become one, joined by SeparatorChar; with a comma, {"a", "b"} is stored as
    // "a,b", and SelectedArrayValue takes it apart again. A result that is blank after trimming,
    // such as from {" "}, adds no row.
    if (strValues.empty()) return;
    std::string joined;
    for (std::size_t i = 0; i < strValues.size(); ++i) {
        if (i) joined += SeparatorChar;
        joined += strValues[i];
    }
    if (engine::data::Trim(joined).empty()) return;
    AddItem(joined, strText, strIcon, strSub);
}

void ListBoxControl::AddItem(int32_t intValue, const std::string& strText, const std::string& strIcon,
                             const std::string& strSub) {
    AddItem(engine::data::ToText(intValue), strText, strIcon, strSub);
}

// ---- container and scrolling ------------------------------------------------------------

void ListBoxControl::ResizeContainer() {
    // The content height is one gap on top, then a row and a gap for each item, plus the shared
    // band. With a spacing of 4, a height of 36, ten rows and a band of 10 that is 4 + 40 * 10 +
    // 10 = 414.
    if (_lbMode == ListBoxModes::DropDownList) return;
    ScreenRect* container = ContainerRect();
    if (!container) return;
    const engine::ui::ScrollBar* bar = Bar();
    // Read before the resize, which may move the bar, so that the scroll position can be put back
    // afterwards.
    const float value = bar ? bar->value() : 1.0f;
    const float height = Spacing + (Height + Spacing) * static_cast<float>(_items.size()) + OffsetTop;
    container->SetSize({container->size().x, height});
    // This replaces a scroll still waiting to run, so a call to SetToIndex or SetToBottom belongs
    // after the last row is added.
    if (sceneObject().IsActive()) StartScroll(value);
}

void ListBoxControl::UpdateListBoxContainerSize() {
    // In DropDownList mode this height stands, as ResizeContainer returns at once; in ListBox mode
    // it is set again there with OffsetTop included.
    if (ScreenRect* container = ContainerRect())
        container->SetSize({container->size().x, Spacing + (Height + Spacing) * static_cast<float>(_items.size())});
    ResizeContainer();
}

void ListBoxControl::StartScroll(float value) {
    // An inactive list starts no routine, and the request is dropped, not kept for later.
    if (!sceneObject().IsActive()) return;
    // Only the last request counts: the ones before it would have ended at the same place.
    StopRoutine(scroll_);
    scroll_ = StartRoutine(ScrollTo(value));
}

// Moves the bar in small steps spread over several waits, so that a resize made just before can
// take effect first. The value runs from 1 at the top to 0 at the bottom.
engine::Routine ListBoxControl::ScrollTo(float value) {
    co_await engine::Seconds(0.001f);
    engine::ui::ScrollBar* bar = Bar();
    if (!sceneObject().IsActive() || !bar || !bar->sceneObject().IsActive() || _lbMode != ListBoxModes::ListBox)
        co_return;
    co_await engine::Seconds(0.002f);
    // The bar is looked up again after each wait, since it may have gone in the meantime. Going to
    // 0 first makes the bar change even when it already reads the wanted value, unless that is 0
    // itself.
    if ((bar = Bar())) bar->SetValue(0.0f);
    co_await engine::Seconds(0.0001f);
    if ((bar = Bar())) bar->SetValue(value);
}

void ListBoxControl::SetToTop() { StartScroll(1.0f); }
void ListBoxControl::SetToBottom() { StartScroll(0.0f); }

void ListBoxControl::SetToIndex(int32_t intIndex) {
    if (!sceneObject().IsActive()) return;
    // Row 0 and negative indexes, including a failed lookup, go to the top.
    if (intIndex <= 0) return StartScroll(1.0f);
    const float r = Height + Spacing;
    const float d = r * static_cast<float>(intIndex);
    const float a = Spacing + r * static_cast<float>(static_cast<int32_t>(_items.size()) - 2);
    const ScreenRect* view = ScrollRect();
    const float h = view ? view->size().y : 0.0f;
    const float e = d < a - h ? a - h : a;
    float value = 1.0f - d / e;
    // A list too short to scroll has no place to go but its top.
    if (!std::isfinite(value)) value = 1.0f;
    // The clamp covers results outside the bar's range. With a height of 36, a spacing of 4 and a
    // single row, index 1 gives d = 40 and e = 4 - 40 = -36, so the value is about 2.1 and becomes
    // 1, the top. An index far past the end goes below 0 and becomes the bottom.
    StartScroll(std::clamp(value, 0.0f, 1.0f));
}

// ---- removing ---------------------------------------------------------------------------

void ListBoxControl::RemoveItemByIndex(int32_t intIndex) {
    ListBoxLineItem* removed = Row(intIndex);
    if (!removed) return;
    // Raised while the row is still in place, so handlers can read it and its index is still
    // valid.
    OnRemoveListItem.Invoke(&removed->sceneObject(), intIndex);
    // Walks from the last row down to the removed one, renumbering on the way and erasing at the
    // end. Removing index 2 of five rows turns row 4 into 3 and row 3 into 2, then erases slot 2.
    for (int32_t k = static_cast<int32_t>(_items.size()) - 1; k >= intIndex; --k) {
        ListBoxLineItem* row = Row(k);
        if (k > intIndex) {
            if (row) {
                row->Index(k - 1);
                row->AutoSize();
            }
            continue;
        }
        if (row) {
            // The key must go along with the row, or a new row with the same value would be taken
            // for an update of this one.
            byValue_.erase(Key(row->Value()));
            engine::Destroy(row->sceneObject(), 0.01f);
        }
        _items.erase(_items.begin() + k);
    }
    // The stored positions may now mean other rows, so the selection is dropped. OnChange is not
    // raised for this.
    _intSelectedItem = -1;
    _intSelectedList.clear();
    --_intItemCount;
    ResizeContainer();
}

void ListBoxControl::RemoveItemByValue(std::string_view strValue) { RemoveItemByIndex(IndexOfValue(strValue)); }
void ListBoxControl::RemoveItemByText(std::string_view strText) { RemoveItemByIndex(IndexOfText(strText)); }

// Empties the bookkeeping first and then destroys whatever sits in the container, so an object
// placed there that is not a row goes too. Neither OnRemoveListItem nor OnChange is raised.
void ListBoxControl::Clear() {
    _items.clear();
    byValue_.clear();
    _intSelectedItem = -1;
    _intSelectedList.clear();
    _intItemCount = 0;
    if (ScreenRect* container = ContainerRect())
        for (std::size_t i = 0; i < container->ChildCount(); ++i) engine::Destroy(container->Child(i)->sceneObject());
    ResizeContainer();
}

// ---- finding rows -----------------------------------------------------------------------

int32_t ListBoxControl::IndexOfValue(std::string_view value) const {
    // The map gives the row and the row gives its position, so moving rows needs no change to the
    // map as long as every row is renumbered.
    auto found = byValue_.find(Key(value));
    if (found == byValue_.end() || !found->second) return -1;
    return found->second->Index();
}

// Texts may repeat, so the first match in display order wins. Case is ignored, but only the wanted
// text is trimmed, not the text of the row.
int32_t ListBoxControl::IndexOfText(std::string_view text) const {
    const std::string wanted = Lower(engine::data::Trim(text));
    for (std::size_t i = 0; i < _items.size(); ++i)
        if (_items[i] && Lower(_items[i]->Text()) == wanted) return static_cast<int32_t>(i);
    return -1;
}

// Compares case and spaces as they are, unlike IndexOfValue. The SetItem...ByValue methods use it,
// so "abc" does not edit a row whose value is "ABC", though GetTextByValue would find that row.
int32_t ListBoxControl::IndexOfValueExact(std::string_view value) const {
    for (std::size_t i = 0; i < _items.size(); ++i)
        if (_items[i] && _items[i]->Value() == value) return static_cast<int32_t>(i);
    return -1;
}

// Keeps `byValue_` right when a row gets a new value; `before` is the value it had. The old key is
// erased only if it still leads to this row, because another row may have taken that value since.
void ListBoxControl::ValueChanged(ListBoxLineItem& row, const std::string& before) {
    auto found = byValue_.find(Key(before));
    if (found != byValue_.end() && found->second == &row) byValue_.erase(found);
    byValue_[Key(row.Value())] = &row;
}

// ---- selecting --------------------------------------------------------------------------

void ListBoxControl::SelectRow(int32_t index) {
    // Marks the row and lists it, but leaves `_intSelectedItem` to the caller. It does not look
    // for duplicates, so the caller must make sure the index is not listed yet. Disabled rows are
    // skipped.
    ListBoxLineItem* row = Row(index);
    if (!row || !row->Enabled()) return;
    row->Selected(true);
    _intSelectedList.push_back(index);
}

void ListBoxControl::UnselectRow(int32_t index) {
    if (_lbMode == ListBoxModes::DropDownList) return;
    auto listed = std::find(_intSelectedList.begin(), _intSelectedList.end(), index);
    if (index == _intSelectedItem) {
        if (ListBoxLineItem* row = Row(index)) row->Selected(false);
        if (listed != _intSelectedList.end()) _intSelectedList.erase(listed);
        // When the anchor itself is unselected, the oldest remaining entry takes over: with {2, 5,
        // 7} and anchor 2, unselecting 2 leaves {5, 7} and anchor 5.
        _intSelectedItem = _intSelectedList.empty() ? -1 : _intSelectedList.front();
    } else if (listed != _intSelectedList.end()) {
        if (ListBoxLineItem* row = Row(index)) row->Selected(false);
        _intSelectedList.erase(listed);
    }
}

// Leaves `_intSelectedItem` as it is, because SelectByIndex still needs it as the start of a
// range. Unselect is the one that resets it too.
void ListBoxControl::UnselectAll() {
    if (_lbMode == ListBoxModes::DropDownList) return;
    if (ListBoxLineItem* row = Row(_intSelectedItem)) row->Selected(false);
    for (int32_t index : _intSelectedList)
        if (ListBoxLineItem* row = Row(index)) row->Selected(false);
    _intSelectedList.clear();
}

// Runs in either direction and lists the rows in that order: from 5 to 2 gives 5, 4, 3, 2.
// Starting at the anchor puts it first in the list, if it can be selected, and the first entry is
// what SelectedValue reads. Disabled rows and rows not shown are left out.
void ListBoxControl::SelectRange(int32_t from, int32_t to) {
    const int32_t step = to >= from ? 1 : -1;
    const int32_t count = static_cast<int32_t>(_items.size());
    for (int32_t k = from; k >= 0 && k < count && (step > 0 ? k <= to : k >= to); k += step) {
        ListBoxLineItem* row = Row(k);
        if (row && row->Enabled() && row->Shown()) SelectRow(k);
    }
}

void ListBoxControl::SelectByIndex(int32_t intIndex, bool blnShifted, bool blnCtrled) {
    // -1 is let through on purpose: it clears the selection and still raises OnChange, with -1.
    if (intIndex < -1 || intIndex >= static_cast<int32_t>(_items.size())) return;
    const bool shift = blnShifted && CanMultiSelect;
    const bool control = blnCtrled && CanMultiSelect;
    // Without multi-selection the modifier keys are ignored, and with nothing selected yet a
    // modified click counts as a plain one, since a range needs an anchor.
    if ((!shift && !control) || _intSelectedItem < 0) {
        UnselectAll();
        _intSelectedItem = intIndex;
        SelectRow(intIndex);
    } else if (control) {
        // Control toggles one row and leaves the others; adding a row this way does not move the
        // anchor.
        if (ListBoxLineItem* row = Row(intIndex); row && row->Enabled()) {
            if (row->Selected()) UnselectRow(intIndex);
            else SelectRow(intIndex);
        }
    } else {
        // Shift replaces the selection with the span from the anchor to this row. The anchor
        // stays, so the next shifted click measures from the same row.
        UnselectAll();
        SelectRange(_intSelectedItem, intIndex);
    }
    // Handlers get the anchor, which after a control or shift click need not be the row that was
    // clicked.
    OnChange.Invoke(&sceneObject(), _intSelectedItem);
}

// A value that isn't in the list gives -1, so it clears the current selection instead of leaving
// it.
void ListBoxControl::SelectByValue(std::string_view strValue) { SelectByIndex(IndexOfValue(strValue)); }
void ListBoxControl::SelectByText(std::string_view strText) { SelectByIndex(IndexOfText(strText)); }

// Unlike SelectByIndex(-1), this raises no OnChange.
void ListBoxControl::Unselect() {
    UnselectAll();
    _intSelectedItem = -1;
    _intSelectedList.clear();
}

bool ListBoxControl::IsSelectedByIndex(int32_t intIndex) const {
    return intIndex == _intSelectedItem ||
           std::find(_intSelectedList.begin(), _intSelectedList.end(), intIndex) != _intSelectedList.end();
}

// A list that serves as the inner part of a drop-down never takes double clicks, whatever the
// setting says.
bool ListBoxControl::AllowDoubleClick() const {
    return _blnAllowDblClick && !_blnPartOfDDL && _lbMode == ListBoxModes::ListBox;
}

// Selects this row alone and raises OnDoubleClick, not OnChange. With -1 it only clears the
// selection.
void ListBoxControl::HandleDoubleClick(int32_t intIndex) {
    if (!AllowDoubleClick() || intIndex < -1 || intIndex >= static_cast<int32_t>(_items.size())) return;
    UnselectAll();
    _intSelectedItem = intIndex;
    SelectRow(intIndex);
    if (_intSelectedItem >= 0) OnDoubleClick.Invoke(&sceneObject(), _intSelectedItem);
}

// No value at all means nothing was picked. An empty vector is a different case: a disabled row
// becomes the anchor when picked, but SelectRow does not list it.
std::optional<std::vector<std::string>> ListBoxControl::SelectedValues() const {
    if (_intSelectedItem < 0) return std::nullopt;
    std::vector<std::string> values;
    for (int32_t index : _intSelectedList)
        if (ListBoxLineItem* row = Row(index)) values.push_back(row->Value());
    return values;
}

std::string ListBoxControl::SelectedValuesString() const {
    std::string joined;
    bool first = true;
    for (const std::string& value : SelectedValues().value_or(std::vector<std::string>{})) {
        // Blank values are left out along with their separator, which is why a flag and not the
        // position decides where one goes: "a", "" and "b" give "a,b" with a comma as separator.
        if (engine::data::Trim(value).empty()) continue;
        if (!first) joined += SeparatorChar;
        joined += value;
        first = false;
    }
    return joined;
}

// With several rows selected this is the first one listed, not the lowest in the display.
std::optional<std::string> ListBoxControl::SelectedValue() const {
    if (_intSelectedItem < 0 || _intSelectedList.empty()) return std::nullopt;
    ListBoxLineItem* row = Row(_intSelectedList.front());
    if (!row) return std::nullopt;
    return row->Value();
}

// Gives one part of a value joined by SeparatorChar, counting from 0. For "a,b,c" and index 1, the
// first pass finds the comma at 1 and moves start to 2; the second finds the comma at 3 and
// returns "b". Index 3 runs out of separators and returns an empty string.
std::string ListBoxControl::SelectedArrayValue(int32_t intIndex) const {
    const auto value = SelectedValue();
    if (!value || intIndex < 0) return {};
    std::size_t start = 0;
    for (int32_t part = 0;; ++part) {
        const std::size_t end = value->find(SeparatorChar, start);
        if (part == intIndex) return value->substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// -1 stands for no selection, while a selected value that isn't a number gives 0.
int32_t ListBoxControl::SelectedValueInt() const {
    const auto value = SelectedValue();
    return value ? ReadInt(*value) : -1;
}

int32_t ListBoxControl::SelectedArrayValueInt(int32_t intIndex) const { return ReadInt(SelectedArrayValue(intIndex)); }

std::string ListBoxControl::SelectedText() const {
    if (_intSelectedList.empty()) return {};
    ListBoxLineItem* row = Row(_intSelectedList.front());
    return row ? row->Text() : std::string();
}

// ---- ordering ---------------------------------------------------------------------------

template <class Field>
void ListBoxControl::SortBy(Field field) {
    // References to rows that are gone must be dropped first, as both the key step and Renumber
    // use the rows without a null test.
    std::erase_if(_items, [](const Ref<ListBoxLineItem>& row) { return !row; });
    // One culture-aware key per row, then byte comparisons: the same order as comparing the
    // texts pair by pair, at a fraction of the cost for a long list.
    std::vector<std::string> keys;
    keys.reserve(_items.size());
    for (const Ref<ListBoxLineItem>& row : _items) keys.push_back(engine::data::SortKey(field(*row)));
    std::vector<std::size_t> order(_items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts positions, not rows, so each key stays with its row: keys "c", "a", "b" give the order
    // 1, 2, 0. std::sort is not stable, so rows with equal keys may change places.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<Ref<ListBoxLineItem>> sorted;
    sorted.reserve(_items.size());
    for (std::size_t i : order) sorted.push_back(std::move(_items[i]));
    _items = std::move(sorted);
    Renumber();
}

// Brings the index in each row back in line with its slot, which IndexOfValue depends on. Expects
// `_items` to hold no empty references.
void ListBoxControl::Renumber() {
    for (std::size_t i = 0; i < _items.size(); ++i) {
        _items[i]->Index(static_cast<int32_t>(i));
        _items[i]->AutoSize();
    }
}

void ListBoxControl::SortByText() { SortBy([](const ListBoxLineItem& r) -> const std::string& { return r.Text(); }); }
void ListBoxControl::SortByValue() { SortBy([](const ListBoxLineItem& r) -> const std::string& { return r.Value(); }); }
void ListBoxControl::SortBySubText() {
    SortBy([](const ListBoxLineItem& r) -> const std::string& { return r.SubText(); });
}

// Exchanges two rows and carries their selection along. The selected states are read first because
// the unselecting that follows wipes them, and it must happen before the swap, while the positions
// still mean the old rows.
void ListBoxControl::SwapRows(int32_t index, int32_t neighbour) {
    const bool rowSelected = IsSelectedByIndex(index);
    const bool neighbourSelected = IsSelectedByIndex(neighbour);
    const bool wasAnchor = _intSelectedItem == index;
    UnselectRow(index);
    UnselectRow(neighbour);
    std::swap(_items[static_cast<std::size_t>(index)], _items[static_cast<std::size_t>(neighbour)]);
    for (int32_t k : {index, neighbour})
        if (ListBoxLineItem* row = Row(k)) {
            row->Index(k);
            row->AutoSize();
        }
    // The states cross over, as each row now sits in the other's slot. SelectByIndex raises
    // OnChange, so moving a selected row notifies handlers.
    if (neighbourSelected) SelectByIndex(index);
    if (rowSelected) SelectByIndex(neighbour);
    if (wasAnchor) _intSelectedItem = neighbour;
}

// The first row has nowhere to go, so of five rows only 1 to 4 can move up; a refused move changes
// nothing and returns false.
bool ListBoxControl::MoveItemUp(int32_t intIndex) {
    if (intIndex < 1 || intIndex >= static_cast<int32_t>(_items.size())) return false;
    SwapRows(intIndex, intIndex - 1);
    return true;
}

// The mirror of MoveItemUp: of five rows only 0 to 3 can move down.
bool ListBoxControl::MoveItemDown(int32_t intIndex) {
    if (intIndex < 0 || intIndex >= static_cast<int32_t>(_items.size()) - 1) return false;
    SwapRows(intIndex, intIndex + 1);
    return true;
}

// ---- showing ----------------------------------------------------------------------------

void ListBoxControl::ShowTitle(bool on) {
    if (ListBoxTitle) ListBoxTitle->sceneObject().Activate(on);
}

// An empty title hides the label's object instead of showing a blank one, and in DropDownList mode
// it is hidden whatever the title is.
void ListBoxControl::ApplyTitle() {
    if (_lbMode == ListBoxModes::DropDownList) return ShowTitle(false);
    ShowTitle(!_strTitle.empty());
    if (ListBoxTitle) ListBoxTitle->SetText(_strTitle);
}

void ListBoxControl::Title(std::string_view title) {
    _strTitle = std::string(engine::data::Trim(title));
    ApplyTitle();
}

void ListBoxControl::TitleBestFit(bool on) {
    _blnBestFit = on;
    if (_lbMode == ListBoxModes::ListBox && ListBoxTitle) ListBoxTitle->bestFit = on;
}

// The control's own object stays active, or is made so; only its parts are switched off, so rows
// and selection are kept. While the bar is off, ScrollTo ends without moving it.
void ListBoxControl::Hide() {
    sceneObject().Activate(true);
    if (_lbMode != ListBoxModes::ListBox) return;
    if (auto* image = BackgroundImage()) image->SetEnabled(false);
    if (ScrollBarObject) ScrollBarObject->Activate(false);
    if (ScrollRectObject) ScrollRectObject->Activate(false);
    ShowTitle(false);
}

// Goes through ApplyTitle, not ShowTitle, so that a list without a title doesn't get an empty
// label.
void ListBoxControl::Show() {
    sceneObject().Activate(true);
    if (_lbMode != ListBoxModes::ListBox) return;
    if (auto* image = BackgroundImage()) image->SetEnabled(true);
    if (ScrollBarObject) ScrollBarObject->Activate(true);
    if (ScrollRectObject) ScrollRectObject->Activate(true);
    ApplyTitle();
}

// True only when the background, bar and scroll area are all on, so a list that lacks one of these
// parts never counts as shown.
bool ListBoxControl::IsShown() const {
    if (_lbMode != ListBoxModes::ListBox) return false;
    const auto* image = BackgroundImage();
    return image && image->enabled() && ScrollBarObject && ScrollBarObject->IsActive() && ScrollRectObject &&
           ScrollRectObject->IsActive();
}

// ---- lookups and edits ------------------------------------------------------------------

int32_t ListBoxControl::ReadInt(std::string_view text) {
    // Commas are taken out first, so "1,234" reads as 1234. Text that still isn't a number gives
    // 0.
    std::string digits(text);
    std::erase(digits, ',');
    return engine::data::ParseInt32(digits).value_or(0);
}

bool ListBoxControl::HasItemWithValue(std::string_view strValue) const { return IndexOfValue(strValue) >= 0; }
bool ListBoxControl::HasItemWithValue(int32_t intValue) const { return HasItemWithValue(engine::data::ToText(intValue)); }
bool ListBoxControl::HasItemWithValue(float fValue) const { return HasItemWithValue(engine::data::FloatToText(fValue)); }

// An index outside the list is ignored, so the ByValue and ByText forms do nothing when their
// lookup fails.
void ListBoxControl::EnableByIndex(int32_t intIndex) {
    if (ListBoxLineItem* row = Row(intIndex)) row->Enabled(true);
}
void ListBoxControl::DisableByIndex(int32_t intIndex) {
    if (ListBoxLineItem* row = Row(intIndex)) row->Enabled(false);
}
void ListBoxControl::EnableByValue(std::string_view strValue) { EnableByIndex(IndexOfValue(strValue)); }
// The number is matched by its text, so 7 finds the value "7" but not "07".
void ListBoxControl::EnableByValue(int32_t intValue) { EnableByValue(engine::data::ToText(intValue)); }
void ListBoxControl::EnableByText(std::string_view strText) { EnableByIndex(IndexOfText(strText)); }
void ListBoxControl::DisableByValue(std::string_view strValue) { DisableByIndex(IndexOfValue(strValue)); }
void ListBoxControl::DisableByValue(int32_t intValue) { DisableByValue(engine::data::ToText(intValue)); }
void ListBoxControl::DisableByText(std::string_view strText) { DisableByIndex(IndexOfText(strText)); }

void ListBoxControl::SetItemTextByIndex(int32_t intIndex, std::string_view strNewText) {
    if (ListBoxLineItem* row = Row(intIndex)) row->Text(strNewText);
}
void ListBoxControl::SetItemSubTextByIndex(int32_t intIndex, std::string_view strNewText) {
    if (ListBoxLineItem* row = Row(intIndex)) row->SubText(strNewText);
}
void ListBoxControl::SetItemTextByValue(std::string_view strValue, std::string_view strNewText) {
    SetItemTextByIndex(IndexOfValueExact(strValue), strNewText);
}
void ListBoxControl::SetItemTextByValue(int32_t intValue, std::string_view strNewText) {
    SetItemTextByValue(engine::data::ToText(intValue), strNewText);
}
void ListBoxControl::SetItemSubTextByValue(std::string_view strValue, std::string_view strNewText) {
    SetItemSubTextByIndex(IndexOfValueExact(strValue), strNewText);
}
void ListBoxControl::SetItemSubTextByValue(int32_t intValue, std::string_view strNewText) {
    SetItemSubTextByValue(engine::data::ToText(intValue), strNewText);
}

std::string ListBoxControl::GetValueByText(std::string_view strText) const { return GetValueByIndex(IndexOfText(strText)); }
// An empty result can mean a missing row or an empty value; HasItemWithValue tells whether a value
// is in the list.
std::string ListBoxControl::GetValueByIndex(int32_t intIndex) const {
    ListBoxLineItem* row = Row(intIndex);
    return row ? row->Value() : std::string();
}
std::string ListBoxControl::GetTextByIndex(int32_t intIndex) const {
    ListBoxLineItem* row = Row(intIndex);
    return row ? row->Text() : std::string();
}
std::string ListBoxControl::GetSubTextByIndex(int32_t intIndex) const {
    ListBoxLineItem* row = Row(intIndex);
    return row ? row->SubText() : std::string();
}
// Here -1 marks a missing row, and a row whose value is -1 may look the same.
int32_t ListBoxControl::GetIntValueByIndex(int32_t intIndex) const {
    ListBoxLineItem* row = Row(intIndex);
    return row ? row->IntValue() : -1;
}
std::string ListBoxControl::GetTextByValue(std::string_view strValue) const { return GetTextByIndex(IndexOfValue(strValue)); }
std::string ListBoxControl::GetTextByValue(int32_t intValue) const { return GetTextByValue(engine::data::ToText(intValue)); }
std::string ListBoxControl::GetTextByValue(float fValue) const { return GetTextByValue(engine::data::FloatToText(fValue)); }
std::string ListBoxControl::GetSubTextByValue(std::string_view strValue) const {
    return GetSubTextByIndex(IndexOfValue(strValue));
}
std::string ListBoxControl::GetSubTextByValue(int32_t intValue) const {
    return GetSubTextByValue(engine::data::ToText(intValue));
}
std::string ListBoxControl::GetSubTextByValue(float fValue) const {
    return GetSubTextByValue(engine::data::FloatToText(fValue));
}

// ---- starting items ---------------------------------------------------------------------

void ListBoxControl::AddStartItem(const std::string& strValue, const std::string& strText,
                                  engine::graphics::SpritePtr sprIcon, const std::string& strSub) {
    // Values are matched without regard to case but with their spaces, unlike the trimmed keys of
    // the live rows. A match replaces the entry in its old position, and Index is set again
    // because the whole entry is new.
    const std::string key = Lower(strValue);
    for (std::size_t i = 0; i < _startArray.size(); ++i) {
        if (Lower(_startArray[i].Value) != key) continue;
        _startArray[i] = StartingListItem(strValue, strText, std::move(sprIcon), strSub);
        _startArray[i].Index = static_cast<int32_t>(i);
        return;
    }
    _startArray.emplace_back(strValue, strText, std::move(sprIcon), strSub);
    _startArray.back().Index = static_cast<int32_t>(_startArray.size() - 1);
}

namespace {
// Index must equal the position in the array, so this runs after each erase or sort of the
// starting items.
void RenumberStart(std::vector<StartingListItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) items[i].Index = static_cast<int32_t>(i);
}
}  // namespace

void ListBoxControl::RemoveStartItemByIndex(int32_t intIndex) {
    if (intIndex < 0 || intIndex >= static_cast<int32_t>(_startArray.size())) return;
    _startArray.erase(_startArray.begin() + intIndex);
    RenumberStart(_startArray);
}

// Removes the first match only. Returning straight after the erase also keeps the loop from going
// on over an array that has just shifted.
void ListBoxControl::RemoveStartItemByValue(std::string_view strValue) {
    const std::string key = Lower(strValue);
    for (std::size_t i = 0; i < _startArray.size(); ++i)
        if (Lower(_startArray[i].Value) == key) return RemoveStartItemByIndex(static_cast<int32_t>(i));
}

void ListBoxControl::RemoveStartItemByText(std::string_view strText) {
    const std::string key = Lower(strText);
    for (std::size_t i = 0; i < _startArray.size(); ++i)
        if (Lower(_startArray[i].Text) == key) return RemoveStartItemByIndex(static_cast<int32_t>(i));
}

// The comparison must be a strict "less than", as std::sort requires; entries that compare equal
// may end up in either order.
void ListBoxControl::SortStartByValue() {
    std::sort(_startArray.begin(), _startArray.end(),
              [](const auto& a, const auto& b) { return engine::data::Compare(a.Value, b.Value) < 0; });
    RenumberStart(_startArray);
}
void ListBoxControl::SortStartByText() {
    std::sort(_startArray.begin(), _startArray.end(),
              [](const auto& a, const auto& b) { return engine::data::Compare(a.Text, b.Text) < 0; });
    RenumberStart(_startArray);
}
void ListBoxControl::SortStartBySub() {
    std::sort(_startArray.begin(), _startArray.end(),
              [](const auto& a, const auto& b) { return engine::data::Compare(a.SubText, b.SubText) < 0; });
    RenumberStart(_startArray);
}
