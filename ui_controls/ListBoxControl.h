#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/graphics/Color.h"
#include "engine/graphics/Sprite.h"
#include "engine/routine/Routine.h"
#include "ui_controls/ListBoxLineItem.h"
#include "ui_controls/StartingListItem.h"

namespace engine::ui {
class Label;
class ScreenRect;
class ScrollBar;
class ScrollView;
}  // namespace engine::ui

enum class ListBoxModes { ListBox = 0, DropDownList = 1 };

// A scrolling list of rows copied from a row template, laid out top to bottom in a content
// container inside a scroll view. Rows are keyed by value (matched without regard to case), so
// adding a value again updates its row. Selection is single, or multiple with shift (a range
// from the anchor) and control (toggling one row) when CanMultiSelect is on.
class ListBoxControl : public engine::Component {
public:
    ListBoxControl() = default;
    ListBoxControl(const ListBoxControl& other);
    ~ListBoxControl() override;

    // Settings --------------------------------------------------------------------------
    engine::Ref<engine::SceneObject> ScrollBarObject;
    engine::Ref<engine::SceneObject> ScrollRectObject;
    engine::Ref<engine::SceneObject> ScrollContainerObject;
    engine::Ref<engine::ui::Label> ListBoxTitle;
    engine::Ref<engine::SceneObject> ListBoxLineItemTemplateObject;
    engine::graphics::Color ItemNormalColor = engine::graphics::Color::White();
    engine::graphics::Color ItemHighlightColor{0.9f, 0.9f, 1.0f, 1.0f};
    engine::graphics::Color ItemSelectedColor{0.6f, 0.8f, 1.0f, 1.0f};
    engine::graphics::Color ItemDisabledColor{0.8f, 0.8f, 0.8f, 1.0f};
    bool CanMultiSelect = false;
    bool AutoMultiSelect = false;
    float Height = 36.0f;
    float Spacing = 4.0f;
    char SeparatorChar = '|';
    // An empty band above the first row, shared by every list box.
    static inline float OffsetTop = 360.0f;

    ListBoxModes ListBoxMode() const { return _lbMode; }
    void ListBoxMode(ListBoxModes mode) { _lbMode = mode; }
    const std::string& Title() const { return _strTitle; }
    void Title(std::string_view title);
    bool TitleBestFit() const { return _blnBestFit; }
    void TitleBestFit(bool on);
    bool AllowDoubleClick() const;
    void AllowDoubleClick(bool on) { _blnAllowDblClick = on; }
    bool PartOfDDL() const { return _blnPartOfDDL; }
    void PartOfDDL(bool on) { _blnPartOfDDL = on; }
    const std::vector<StartingListItem>& StartArray() const { return _startArray; }

    // Events ------------------------------------------------------------------------------
    engine::Event<engine::SceneObject*, int32_t> OnChange;          // the control, the anchor
    engine::Event<engine::SceneObject*, int32_t> OnDoubleClick;     // the control, the row
    engine::Event<engine::SceneObject*, int32_t> OnAddListItem;     // the new row, its index
    engine::Event<engine::SceneObject*, int32_t> OnRemoveListItem;  // the row, its index

    // State -------------------------------------------------------------------------------
    const std::vector<engine::Ref<ListBoxLineItem>>& Items() const { return _items; }
    bool IsInitialized() const { return _blnInitialized; }
    engine::ui::ScreenRect* ContainerRect() const;
    engine::ui::ScreenRect* ScrollRect() const;

    // Adding ------------------------------------------------------------------------------
    // Adds a row, or updates the row with the same value; strIcon is an avatar code.
    virtual void AddItem(const std::string& strValue, const std::string& strText, const std::string& strIcon = {},
                         const std::string& strSub = {}, const std::string& strBadge = {},
                         const std::string& strCountry = {});
    // Picture icons add nothing.
    virtual void AddItem(const std::string& strValue, const std::string& strText, engine::graphics::SpritePtr sprIcon,
                         const std::string& strSub = {}, const std::string& strBadge = {},
                         const std::string& strCountry = {});
    void AddItem(const std::string& strValue, const std::string& strText, const std::string& strIcon, int32_t intSub);
    void AddItem(const std::string& strValue, const std::string& strText, const std::string& strIcon, float fSub);
    void AddItem(const std::vector<std::string>& strValues, const std::string& strText, const std::string& strIcon = {},
                 const std::string& strSub = {});
    void AddItem(int32_t intValue, const std::string& strText, const std::string& strIcon = {},
                 const std::string& strSub = {});

    // Removing ------------------------------------------------------------------------------
    virtual void RemoveItemByIndex(int32_t intIndex);
    virtual void RemoveItemByValue(std::string_view strValue);
    virtual void RemoveItemByText(std::string_view strText);
    virtual void Clear();

    // Selecting -----------------------------------------------------------------------------
    virtual void SelectByIndex(int32_t intIndex, bool blnShifted = false, bool blnCtrled = false);
    virtual void SelectByValue(std::string_view strValue);
    virtual void SelectByText(std::string_view strText);
    virtual void Unselect();
    bool IsSelectedByIndex(int32_t intIndex) const;
    virtual void HandleDoubleClick(int32_t intIndex);

    virtual int32_t SelectedIndex() const { return _intSelectedItem; }
    void SelectedIndex(int32_t index) { _intSelectedItem = index; }
    const std::vector<int32_t>& SelectedIndexes() const { return _intSelectedList; }
    virtual std::optional<std::vector<std::string>> SelectedValues() const;
    virtual std::string SelectedValuesString() const;
    virtual std::optional<std::string> SelectedValue() const;
    std::string SelectedArrayValue(int32_t intIndex) const;
    int32_t SelectedValueInt() const;
    int32_t SelectedArrayValueInt(int32_t intIndex) const;
    virtual std::string SelectedText() const;

    // Ordering and scrolling ------------------------------------------------------------
    void Sort() { SortByText(); }
    virtual void SortByText();
    virtual void SortByValue();
    virtual void SortBySubText();
    virtual bool MoveItemUp(int32_t intIndex);
    virtual bool MoveItemDown(int32_t intIndex);
    virtual void SetToTop();
    virtual void SetToBottom();
    virtual void SetToIndex(int32_t intIndex);
    // Scrolls to a position (1 = top, 0 = bottom) as the list's latest scroll request, so
    // that a pending restore of the view after rows were added does not undo it.
    void ScrollToPosition(float value) { StartScroll(value); }

    virtual void Hide();
    virtual void Show();
    virtual bool IsShown() const;
    void UpdateListBoxContainerSize();

    // Lookups and edits ---------------------------------------------------------------------
    bool HasItemWithValue(std::string_view strValue) const;
    bool HasItemWithValue(int32_t intValue) const;
    bool HasItemWithValue(float fValue) const;
    void EnableByIndex(int32_t intIndex);
    void DisableByIndex(int32_t intIndex);
    void EnableByValue(std::string_view strValue);
    void EnableByValue(int32_t intValue);
    void EnableByText(std::string_view strText);
    void DisableByValue(std::string_view strValue);
    void DisableByValue(int32_t intValue);
    void DisableByText(std::string_view strText);
    void SetItemTextByIndex(int32_t intIndex, std::string_view strNewText);
    void SetItemSubTextByIndex(int32_t intIndex, std::string_view strNewText);
    void SetItemTextByValue(std::string_view strValue, std::string_view strNewText);
    void SetItemTextByValue(int32_t intValue, std::string_view strNewText);
    void SetItemSubTextByValue(std::string_view strValue, std::string_view strNewText);
    void SetItemSubTextByValue(int32_t intValue, std::string_view strNewText);
    std::string GetValueByText(std::string_view strText) const;
    std::string GetValueByIndex(int32_t intIndex) const;
    std::string GetTextByIndex(int32_t intIndex) const;
    std::string GetSubTextByIndex(int32_t intIndex) const;
    int32_t GetIntValueByIndex(int32_t intIndex) const;
    std::string GetTextByValue(std::string_view strValue) const;
    std::string GetTextByValue(int32_t intValue) const;
    std::string GetTextByValue(float fValue) const;
    std::string GetSubTextByValue(std::string_view strValue) const;
    std::string GetSubTextByValue(int32_t intValue) const;
    std::string GetSubTextByValue(float fValue) const;

    // Starting items ------------------------------------------------------------------------
    virtual void AddStartItem(const std::string& strValue, const std::string& strText,
                              engine::graphics::SpritePtr sprIcon = nullptr, const std::string& strSub = {});
    void RemoveStartItemByIndex(int32_t intIndex);
    void RemoveStartItemByValue(std::string_view strValue);
    void RemoveStartItemByText(std::string_view strText);
    void SortStartByValue();
    void SortStartByText();
    void SortStartBySub();
    void ClearStartItems() { _startArray.clear(); }
    void InitStartItems(const std::vector<StartingListItem>& sli) { _startArray = sli; }

    // A text read as an integer: "," removed, then a decimal int32 or else 0.
    static int32_t ReadInt(std::string_view text);

protected:
    void OnCreated() override;
    void OnEnabled() override;

    void Startup();
    void ResizeContainer();
    void StartScroll(float value);
    engine::Routine ScrollTo(float value);
    engine::ui::ScrollBar* Bar() const;
    engine::ui::ScrollView* View() const;
    engine::ui::Image* BackgroundImage() const;

    ListBoxModes _lbMode = ListBoxModes::ListBox;
    std::string _strTitle;
    bool _blnBestFit = false;
    bool _blnAllowDblClick = false;
    bool _blnPartOfDDL = false;
    std::vector<StartingListItem> _startArray;

    std::vector<engine::Ref<ListBoxLineItem>> _items;
    int32_t _intSelectedItem = -1;
    std::vector<int32_t> _intSelectedList;
    int32_t _intItemCount = 0;
    bool _blnInitialized = false;

private:
    ListBoxLineItem* Row(int32_t index) const;
    int32_t IndexOfValue(std::string_view value) const;  // case-free
    int32_t IndexOfText(std::string_view text) const;    // case-free
    int32_t IndexOfValueExact(std::string_view value) const;
    // A row's value changed: it is found under its new value.
    friend class ListBoxLineItem;
    void ValueChanged(ListBoxLineItem& row, const std::string& before);
    void SelectRow(int32_t index);
    void UnselectRow(int32_t index);
    void UnselectAll();
    void SelectRange(int32_t from, int32_t to);
    template <class Key>
    void SortBy(Key key);
    void Renumber();
    void SwapRows(int32_t a, int32_t b);
    void ApplyTitle();
    void ShowTitle(bool on);

    engine::RoutineHandle scroll_;
    // Rows by value without regard to case or surrounding blanks: adding a thousand rows
    // looks every value up, so the look-up must not walk the list.
    std::unordered_map<std::string, engine::Ref<ListBoxLineItem>> byValue_;
};
