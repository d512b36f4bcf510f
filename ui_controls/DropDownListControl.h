#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "ui_controls/ListBoxControl.h"

// A one-line field with a button that drops an inner list box below the field, or above it
// when there is no room below. Choosing a row shows its text in the field and folds the list;
// so does a click outside the list (beyond CONTROL_BORDER). The rows live in the inner list;
// the list operations are passed on to it.
class DropDownListControl : public ListBoxControl {
public:
    static constexpr float CONTROL_BORDER = 30.0f;

    DropDownListControl() { _lbMode = ListBoxModes::DropDownList; }
    DropDownListControl(const DropDownListControl& other) = default;

    engine::Ref<engine::SceneObject> ParentContainer;
    engine::Ref<engine::ui::Label> SelectedTextObject;
    engine::Ref<engine::SceneObject> DropDownButton;
    engine::Ref<ListBoxControl> DdlListBox;
    engine::Event<engine::SceneObject*, int32_t> OnSelectionChange;  // the control, the chosen row

    const std::string& StartingValue() const { return _strStartingValue; }
    void StartingValue(std::string_view value);
    const std::string& PlaceholderText() const { return _strPlaceholder; }
    void PlaceholderText(std::string_view text);
    float LineItemHeight() const { return _fHeight; }
    void LineItemHeight(float height);
    int32_t ControlIndex() const { return _intIndexPosition; }
    bool DroppedDown() const { return _blnDroppedDown; }

    using ListBoxControl::AddItem;
    void AddItem(const std::string& strValue, const std::string& strText, const std::string& strIcon = {},
                 const std::string& strSub = {}, const std::string& strBadge = {},
                 const std::string& strCountry = {}) override;
    void AddItem(const std::string& strValue, const std::string& strText, engine::graphics::SpritePtr sprIcon,
                 const std::string& strSub = {}, const std::string& strBadge = {},
                 const std::string& strCountry = {}) override;
    void RemoveItemByIndex(int32_t intIndex) override;
    void RemoveItemByValue(std::string_view strValue) override;
    void RemoveItemByText(std::string_view strText) override;
    void Clear() override;
    void SelectByIndex(int32_t intIndex, bool blnShifted = false, bool blnCtrled = false) override;
    void SelectByValue(std::string_view strValue) override;
    void SelectByText(std::string_view strText) override;
    void Unselect() override;
    void HandleDoubleClick(int32_t) override {}
    int32_t SelectedIndex() const override;
    std::optional<std::vector<std::string>> SelectedValues() const override;
    std::string SelectedValuesString() const override;
    std::optional<std::string> SelectedValue() const override;
    std::string SelectedText() const override { return {}; }
    void SortByText() override;
    void SortByValue() override;
    void SortBySubText() override;
    bool MoveItemUp(int32_t intIndex) override;
    bool MoveItemDown(int32_t intIndex) override;
    void SetToTop() override;
    void SetToBottom() override;
    void SetToIndex(int32_t) override {}
    void Hide() override;
    void Show() override;

    // The button's handler: drops the list or folds it.
    void OnDownButtonClick();

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnFrame() override;
    void OnDisabled() override;

private:
    void RunCreationSteps();
    void StartUp();
    void PlaceList();
    void Drop();
    void Fold();
    void ShowChoice();
    void Chosen(engine::SceneObject* list, int32_t index);
    void TestClick();
    engine::ui::ScreenRect* ListRect() const;
    engine::ui::ScreenRect* Holder() const;
    float TextHeight();

    std::string _strStartingValue;
    std::string _strPlaceholder = "Select Item...";
    float _fHeight = 36.0f;
    bool _blnIamAwake = false;
    bool _blnDroppedDown = false;
    std::optional<glm::vec2> _evntClick;  // where the mouse went up, until it is tested
    float _fOffset = -1.0f;
    int32_t _intIndexPosition = -1;
    bool started_ = false;
    bool _blnIsInitialized = false;
    engine::HandlerId changeHandler_ = 0;
};
