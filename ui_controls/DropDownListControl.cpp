/*
 * Turns an inner list box into a drop-down: the items and the selection live in that list, while
 * this control keeps the field's text, the open state and the list holder's place among its
 * siblings. Creation prepares the inner list, the first enabling hooks up its change event, and
 * the first frame after the list is initialized applies the starting value and folds it. From then
 * on the button toggles between Drop and Fold, and a choice or a click elsewhere folds. Most of
 * the remaining calls go straight to the inner list and do nothing, or return an empty answer,
 * when there is none.
 */
#include "ui_controls/DropDownListControl.h"

#include "engine/core/SceneObject.h"
#include "engine/data/Text.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"

using engine::ui::ScreenRect;

// OnFrame applies the value once, when the inner list becomes initialized, so it has to be set
// before then.
void DropDownListControl::StartingValue(std::string_view value) {
    _strStartingValue = std::string(engine::data::Trim(value));
}

// Also kept for later, since ShowChoice and Chosen fall back on it whenever the index is negative.
void DropDownListControl::PlaceholderText(std::string_view text) {
    _strPlaceholder = std::string(engine::data::Trim(text));
    if (SelectedTextObject) SelectedTextObject->SetText(_strPlaceholder);
}

// Stored here as well because RunCreationSteps writes `_fHeight` into the inner list and would
// otherwise replace a height set earlier.
void DropDownListControl::LineItemHeight(float height) {
    _fHeight = height;
    if (DdlListBox) DdlListBox->Height = height;
}

ScreenRect* DropDownListControl::ListRect() const {
    return DdlListBox ? dynamic_cast<ScreenRect*>(&DdlListBox->transform()) : nullptr;
}

// The parent of the inner list, not the list itself, is what Drop and Fold move among the field's
// siblings.
ScreenRect* DropDownListControl::Holder() const {
    ScreenRect* list = ListRect();
    return list ? list->ParentRect() : nullptr;
}

// ---- lifecycle --------------------------------------------------------------------------

void DropDownListControl::RunCreationSteps() {
    // Leaves `_blnIamAwake` false, so StartUp tries again if the list is assigned between creation
    // and the first enabling.
    if (!DdlListBox) return;
    DdlListBox->sceneObject().Activate(true);
    // The drop-down role and the line height are set before the start items go in, so the items
    // are added with both in force.
    DdlListBox->PartOfDDL(true);
    DdlListBox->Height = _fHeight;
    DdlListBox->InitStartItems(_startArray);
    _blnIamAwake = true;
}

void DropDownListControl::OnCreated() {
    // Set before the base class's creation step so that it already runs in drop-down mode.
    _lbMode = ListBoxModes::DropDownList;
    ListBoxControl::OnCreated();
    RunCreationSteps();
    if (!ParentContainer) ParentContainer = sceneObject().Parent();
}

void DropDownListControl::OnEnabled() {
    ListBoxControl::OnEnabled();
    // Start-up happens once only; enabling the control again must not add a second change handler.
    if (!started_) StartUp();
}

void DropDownListControl::StartUp() {
    // Set even when there is no inner list, so the list has to be assigned before the control is
    // first enabled.
    started_ = true;
    if (!DdlListBox) return;
    DdlListBox->sceneObject().Activate(true);
    // A negative index means not yet recorded. The holder's place is noted before Drop can move
    // it, because Fold puts it back there.
    if (ScreenRect* holder = Holder(); holder && _intIndexPosition < 0)
        _intIndexPosition = static_cast<int32_t>(holder->IndexInParent());
    if (!_blnIamAwake) RunCreationSteps();
    DdlListBox->Show();
    // Bound to this control: the inner list lives beside the field and may outlive it.
    changeHandler_ = DdlListBox->OnChange.Add(
        *this, [](DropDownListControl& self, engine::SceneObject* list, int32_t index) { self.Chosen(list, index); });
    PlaceList();
}

// Forgets a click still waiting for its delayed test, so TestClick finds nothing to act on if it
// runs after the control was disabled.
void DropDownListControl::OnDisabled() { _evntClick.reset(); }

// Moves the list above the field if it does not fit on the screen where it is. This runs once,
// from StartUp, and the new place is not checked again.
void DropDownListControl::PlaceList() {
    ScreenRect* list = ListRect();
    if (!list) return;
    // The corners are only current after a layout pass.
    list->LayoutNow();
    const glm::vec2 screen = glm::vec2(engine::input::Input::ScreenSize());
    const engine::ui::PixelRect area{{0, 0}, screen};
    bool outside = false;
    for (const glm::vec2& corner : list->WorldCorners()) outside = outside || !area.Contains(corner);
    if (!outside) return;
    const auto* field = dynamic_cast<const ScreenRect*>(&transform());
    // List height plus field height plus twice the spacing. A list of 150 whose lower edge is 152
    // below the bottom of a field 30 high, with a spacing of 2, rises by 184 and ends 32 above
    // that bottom, just clear of the field.
    const float up = list->size().y + (field ? field->size().y : 0.0f) + 2.0f * DdlListBox->Spacing;
    list->SetAnchorOffset(list->anchorOffset() + glm::vec2(0.0f, up));
    list->LayoutNow();
}

void DropDownListControl::OnFrame() {
    if (!_blnIsInitialized) {
        // Waits, frame by frame, until the inner list can take a selection; clicks are not looked
        // at before that.
        if (!DdlListBox || !DdlListBox->IsInitialized()) return;
        _blnDroppedDown = false;
        _blnIsInitialized = true;
        DdlListBox->SelectByValue(_strStartingValue);
        // Sets the text from the actual selection, so a starting value that selects nothing leaves
        // the placeholder.
        ShowChoice();
        DdlListBox->Hide();
        if (ScreenRect* holder = Holder(); holder && _intIndexPosition >= 0)
            holder->SetIndexInParent(static_cast<std::size_t>(_intIndexPosition));
        return;
    }
    if (_blnDroppedDown && engine::input::Input::MouseReleased(0)) {
        _evntClick = engine::input::Input::MousePosition();
        // The delay lets the button and the rows handle the same click first. Tested at once, a
        // click on the button could fold the list here and then have the button drop it again.
        CallLater([this] { TestClick(); }, 0.1f);
    }
}

// ---- dropping and folding -----------------------------------------------------------------

void DropDownListControl::OnDownButtonClick() {
    if (_blnDroppedDown) Fold();
    else Drop();
}

void DropDownListControl::Drop() {
    if (!DdlListBox) return;
    ScreenRect* holder = Holder();
    // Covers a holder whose place was not recorded at start-up; it must be read before MoveToLast
    // changes it.
    if (holder && _intIndexPosition < 0) _intIndexPosition = static_cast<int32_t>(holder->IndexInParent());
    _blnDroppedDown = true;
    if (holder) holder->MoveToLast();
    // The container is sized for the current items before the list is shown and moved to the
    // selected line.
    DdlListBox->UpdateListBoxContainerSize();
    DdlListBox->Show();
    DdlListBox->SetToIndex(DdlListBox->SelectedIndex());
}

// Harmless when already folded: the holder returns to its recorded place and the list is hidden
// again.
void DropDownListControl::Fold() {
    _blnDroppedDown = false;
    if (ScreenRect* holder = Holder(); holder && _intIndexPosition >= 0)
        holder->SetIndexInParent(static_cast<std::size_t>(_intIndexPosition));
    if (DdlListBox) DdlListBox->Hide();
}

void DropDownListControl::ShowChoice() {
    if (!SelectedTextObject) return;
    const int32_t index = DdlListBox ? DdlListBox->SelectedIndex() : -1;
    // An index of 0 or more implies that the inner list exists, so the second branch needs no
    // check of its own.
    SelectedTextObject->SetText(index < 0 ? _strPlaceholder : DdlListBox->SelectedText());
}

// Runs on the inner list's change event. The text is updated and the list folded before listeners
// are told, so they find the control in its final state.
void DropDownListControl::Chosen(engine::SceneObject* list, int32_t index) {
    if (!DdlListBox || list != &DdlListBox->sceneObject()) return;
    if (SelectedTextObject) SelectedTextObject->SetText(index < 0 ? _strPlaceholder : DdlListBox->GetTextByIndex(index));
    Fold();
    // Listeners get this control's object as the source, not the inner list's, and hear nothing
    // when the selection was cleared.
    if (DdlListBox->SelectedIndex() >= 0) OnSelectionChange.Invoke(&sceneObject(), DdlListBox->SelectedIndex());
}

float DropDownListControl::TextHeight() {
    // A negative offset means not measured yet. The height is measured once and kept, so later
    // size changes of the text are not picked up; without a text it is 0.
    if (_fOffset < 0.0f) {
        const auto* text = SelectedTextObject ? SelectedTextObject->rect() : nullptr;
        _fOffset = text ? text->screenRect().size.y : 0.0f;
    }
    return _fOffset;
}

void DropDownListControl::TestClick() {
    // Taking the click out means it is tested once. Of two releases within 0.1 seconds the later
    // position replaces the earlier, the first call tests it and the second finds none.
    const std::optional<glm::vec2> click = std::exchange(_evntClick, std::nullopt);
    ScreenRect* list = ListRect();
    if (!click || !list || !_blnDroppedDown) return;
    // The list with a border around it, and the field's text line above it.
    const engine::ui::PixelRect r = list->screenRect();
    const float f = TextHeight();
    // Moving the corner by one border and growing the size by two leaves a border on each side;
    // the text height is added at the top only. With a border of B and a text height of 30, a list
    // from y = 100 to 250 accepts clicks from 100 - B to 280 + B.
    const engine::ui::PixelRect accepted{r.min - glm::vec2(CONTROL_BORDER),
                                         r.size + glm::vec2(2 * CONTROL_BORDER, 2 * CONTROL_BORDER + f)};
    if (!accepted.Contains(*click)) Fold();
}

// ---- passed on to the inner list ----------------------------------------------------------

void DropDownListControl::AddItem(const std::string& strValue, const std::string& strText, const std::string& strIcon,
                                  const std::string& strSub, const std::string&, const std::string&) {
    // The last two arguments are not used by a drop-down; the inner list gets empty strings in
    // their place.
    if (DdlListBox) DdlListBox->AddItem(strValue, strText, strIcon, strSub, std::string(), std::string());
}

void DropDownListControl::AddItem(const std::string& strValue, const std::string& strText,
                                  engine::graphics::SpritePtr sprIcon, const std::string& strSub, const std::string&,
                                  const std::string&) {
    if (DdlListBox) DdlListBox->AddItem(strValue, strText, std::move(sprIcon), strSub, std::string(), std::string());
}

void DropDownListControl::RemoveItemByIndex(int32_t i) {
    if (DdlListBox) DdlListBox->RemoveItemByIndex(i);
}
void DropDownListControl::RemoveItemByValue(std::string_view v) {
    if (DdlListBox) DdlListBox->RemoveItemByValue(v);
}
void DropDownListControl::RemoveItemByText(std::string_view t) {
    if (DdlListBox) DdlListBox->RemoveItemByText(t);
}
void DropDownListControl::Clear() {
    if (DdlListBox) DdlListBox->Clear();
    if (SelectedTextObject) SelectedTextObject->SetText(_strPlaceholder);
}
void DropDownListControl::SelectByIndex(int32_t i, bool shifted, bool ctrled) {
    if (!DdlListBox) return;
    // The text is then read back from the list, so it shows what was really selected, or the
    // placeholder, rather than what was asked for.
    DdlListBox->SelectByIndex(i, shifted, ctrled);
    ShowChoice();
}
void DropDownListControl::SelectByValue(std::string_view v) {
    if (!DdlListBox) return;
    DdlListBox->SelectByValue(v);
    ShowChoice();
}
void DropDownListControl::SelectByText(std::string_view t) {
    if (!DdlListBox) return;
    DdlListBox->SelectByText(t);
    ShowChoice();
}
void DropDownListControl::Unselect() {
    if (DdlListBox) DdlListBox->Unselect();
    if (SelectedTextObject) SelectedTextObject->SetText(_strPlaceholder);
}
int32_t DropDownListControl::SelectedIndex() const { return DdlListBox ? DdlListBox->SelectedIndex() : -1; }
std::optional<std::vector<std::string>> DropDownListControl::SelectedValues() const {
    // Without an inner list the result is an empty vector, not an empty optional; SelectedValue
    // below returns an empty optional instead.
    return DdlListBox ? DdlListBox->SelectedValues() : std::optional<std::vector<std::string>>(std::vector<std::string>{});
}
std::string DropDownListControl::SelectedValuesString() const {
    return DdlListBox ? DdlListBox->SelectedValuesString() : std::string();
}
std::optional<std::string> DropDownListControl::SelectedValue() const {
    return DdlListBox ? DdlListBox->SelectedValue() : std::nullopt;
}
void DropDownListControl::SortByText() {
    if (DdlListBox) DdlListBox->SortByText();
}
void DropDownListControl::SortByValue() {
    if (DdlListBox) DdlListBox->SortByValue();
}
void DropDownListControl::SortBySubText() {
    if (DdlListBox) DdlListBox->SortBySubText();
}
// False also when there is no inner list.
bool DropDownListControl::MoveItemUp(int32_t i) { return DdlListBox && DdlListBox->MoveItemUp(i); }
bool DropDownListControl::MoveItemDown(int32_t i) { return DdlListBox && DdlListBox->MoveItemDown(i); }
void DropDownListControl::SetToTop() {
    if (DdlListBox) DdlListBox->SetToTop();
}
void DropDownListControl::SetToBottom() {
    if (DdlListBox) DdlListBox->SetToBottom();
}

void DropDownListControl::Hide() {
    // Folds first, so the list is hidden and its holder is back in place. The control's own object
    // stays active: only its image, text and button are switched off, and OnDisabled is not
    // triggered.
    Fold();
    if (auto* image = sceneObject().Find<engine::ui::Image>()) image->SetEnabled(false);
    if (SelectedTextObject) SelectedTextObject->sceneObject().Activate(false);
    if (DropDownButton) DropDownButton->Activate(false);
}

void DropDownListControl::Show() {
    // The field comes back folded; the inner list stays hidden until the next Drop.
    _blnDroppedDown = false;
    if (auto* image = sceneObject().Find<engine::ui::Image>()) image->SetEnabled(true);
    if (SelectedTextObject) SelectedTextObject->sceneObject().Activate(true);
    if (DropDownButton) DropDownButton->Activate(true);
}
