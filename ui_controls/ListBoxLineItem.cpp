/*
 * Keeps one row of a list box in step with its picture on screen. Setters store a value first and
 * then pass it to the row's labels, background or rectangle, so the stored fields stay the source
 * from which colours and position are worked out again. Selection is decided by the control: a
 * click goes to it with the row's index, and a changed value is reported to it so that look-ups by
 * value keep working.
 */
#include "ui_controls/ListBoxLineItem.h"

#include "engine/core/SceneObject.h"
#include "engine/data/Text.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"
#include "ui_controls/ListBoxControl.h"
#include "world/AvatarPictures.h"

using engine::graphics::Color;


// Looked up afresh on each call, and null when no control object is set, so callers test the
// result.
ListBoxControl* ListBoxLineItem::LBcontrol() const {
    return ListBoxControlObject ? ListBoxControlObject->Find<ListBoxControl>() : nullptr;
}

// A copy finds its own parts: the ones found on the original belong to the original.
ListBoxLineItem::ListBoxLineItem(const ListBoxLineItem& other)
    : UiReceiver(other),
      ListBoxControlObject(other.ListBoxControlObject),
      _intIndex(other._intIndex),
      _strValue(other._strValue),
      _strMainText(other._strMainText),
      _strSubText(other._strSubText),
      _strBadgeText(other._strBadgeText),
      _strCountryText(other._strCountryText),
      _fXpos(other._fXpos),
      _fYpos(other._fYpos),
      _fWidth(other._fWidth),
      _fHeight(other._fHeight),
      _fSpace(other._fSpace),
      _blnSelected(other._blnSelected),
      _blnEnabled(other._blnEnabled),
      _blnShown(other._blnShown),
      _itemNormalColor(other._itemNormalColor),
      _itemHighlightColor(other._itemHighlightColor),
      _itemSelectedColor(other._itemSelectedColor),
      _itemDisabledColor(other._itemDisabledColor) {}

// Parts are found by child position, so the template's child order matters: 0 value, 1 main text,
// 2 sub text, 3 badge, 4 country, 5 icon, 6 avatar. The search runs once; children added or
// reordered afterwards are not noticed. A row not yet attached returns before the flag is set, so
// a later call can still search.
void ListBoxLineItem::FindParts() const {
    if (partsFound_ || !IsAttached()) return;
    partsFound_ = true;
    engine::Transform& t = transform();
    // A template with fewer children yields null here, and the matching part stays unset.
    auto child = [&](std::size_t i) -> engine::SceneObject* {
        return i < t.ChildCount() ? &t.Child(i)->sceneObject() : nullptr;
    };
    for (std::size_t i = 0; i < 5; ++i)
        if (engine::SceneObject* o = child(i)) parts_.labels[i] = o->Find<engine::ui::Label>();
    if (engine::SceneObject* o = child(5)) parts_.icon = o->Find<engine::ui::Image>();
    if (engine::SceneObject* o = child(6)) parts_.avatar = o->Find<Tovak::Quadrel::Avatar>();
    parts_.background = sceneObject().Find<engine::ui::Image>();
    parts_.rect = dynamic_cast<engine::ui::ScreenRect*>(&t);
}

// Without a label the text is still kept in the row's field, just not displayed.
void ListBoxLineItem::ShowText(std::size_t child, const std::string& text) const {
    if (auto* label = LabelAt(child)) label->SetText(text);
}

void ListBoxLineItem::Index(int32_t index) { _intIndex = index; }

// Blanks around the value are trimmed before comparing, so setting " A1 " on a row holding "A1"
// reports nothing. The comparison is exact, so a change of case alone is reported.
void ListBoxLineItem::Value(std::string_view value) {
    std::string before = std::move(_strValue);
    _strValue = std::string(engine::data::Trim(value));
    ShowText(0, _strValue);
    // Told after the new value is stored, with the old one passed along, since the control's map
    // is keyed by value.
    if (before != _strValue)
        if (ListBoxControl* control = LBcontrol()) control->ValueChanged(*this, before);
}

// By the control's rule, "1,234" gives 1234 and text that is no number gives 0.
int32_t ListBoxLineItem::IntValue() const { return ListBoxControl::ReadInt(_strValue); }

// The scene object is named after the row's text, so its name changes with each new text.
void ListBoxLineItem::Text(std::string_view text) {
    _strMainText = std::string(engine::data::Trim(text));
    if (IsAttached()) sceneObject().SetName(_strMainText);
    ShowText(1, _strMainText);
    Repaint();
}

void ListBoxLineItem::SubText(std::string_view text) {
    _strSubText = std::string(engine::data::Trim(text));
    ShowText(2, _strSubText);
    Repaint();
}

void ListBoxLineItem::BadgeText(std::string_view text) {
    _strBadgeText = std::string(engine::data::Trim(text));
    ShowText(3, _strBadgeText);
}

void ListBoxLineItem::Country(std::string_view text) {
    _strCountryText = std::string(engine::data::Trim(text));
    ShowText(4, _strCountryText);
}

void ListBoxLineItem::X(float x) {
    _fXpos = x;
    ApplyPosition();
}
void ListBoxLineItem::Y(float y) {
    _fYpos = y;
    ApplyPosition();
}
void ListBoxLineItem::Width(float w) {
    _fWidth = w;
    ApplyPosition();
}
void ListBoxLineItem::Height(float h) {
    _fHeight = h;
    ApplyPosition();
}

// A disabled row ignores both selecting and unselecting. One disabled while selected keeps its
// flag, and shows the selected colour again when enabled.
void ListBoxLineItem::Selected(bool on) {
    if (!_blnEnabled) return;
    _blnSelected = on;
    Paint(on ? _itemSelectedColor : _itemNormalColor);
}

void ListBoxLineItem::Enabled(bool on) {
    _blnEnabled = on;
    Repaint();
}

void ListBoxLineItem::Shown(bool on) {
    _blnShown = on;
    Repaint();
}

void ListBoxLineItem::ItemDisabledColor(const Color& c) {
    _itemDisabledColor = c;
    Repaint();
}

// Places the row from its index, which must be set beforehand because changing the index moves
// nothing by itself. With a space of 4 and a height of 36, row 0 gets y = -4 and row 2 gets -(4 +
// 40 * 2) = -84.
void ListBoxLineItem::AutoSize() {
    _fXpos = _fSpace;
    _fYpos = -(_fSpace + (_fSpace + _fHeight) * static_cast<float>(_intIndex));
    ApplyPosition();
}

// The shared top offset is taken off here and not stored in the row's y: a y of -84 with an offset
// of 360 is set as -444. Before the row is attached the numbers are just kept.
void ListBoxLineItem::ApplyPosition() {
    if (!IsAttached()) return;
    FindParts();
    engine::ui::ScreenRect* rect = parts_.rect.Get();
    if (!rect) return;
    // Only what changed is set: every change has the canvas settle the row again, and a sort
    // or a fill places a thousand rows at once.
    const glm::vec3 position{_fXpos, _fYpos - ListBoxControl::OffsetTop, 0.0f};
    if (rect->LocalPosition() != position) rect->SetLocalPosition(position);
    if (rect->size() != glm::vec2(_fWidth, _fHeight)) rect->SetSize({_fWidth, _fHeight});
    if (rect->LocalScale() != glm::vec3(1.0f)) rect->SetLocalScale(glm::vec3(1.0f));
}

void ListBoxLineItem::SetAvatar(std::string_view avatarCode) {
    Tovak::Quadrel::Avatar* avatar = AvatarIcon();
    if (!avatar) return;
    // A row whose code chooses no picture (a student who never chose an avatar has all zeros)
    // or is not a code at all shows no icon, rather than five empty layers drawn as a blank
    // square.
    const bool whole = Tovak::Quadrel::AvatarPictures::ChoosesAPicture(avatarCode);
    if (avatar->sceneObject().IsSwitchedOn() != whole) avatar->sceneObject().Activate(whole);
    if (whole) avatar->SetAvatar(std::string(avatarCode));
}

// The sprite is dropped as well as hidden, because HasIcon goes by the sprite.
void ListBoxLineItem::ClearIcon() {
    auto* icon = IconImage();
    if (!icon) return;
    icon->sprite = nullptr;
    if (icon->sceneObject().IsSwitchedOn()) icon->sceneObject().Activate(false);
}

void ListBoxLineItem::SetIcon(engine::graphics::SpritePtr picture) {
    auto* icon = IconImage();
    if (!icon) return;
    // Read before the move below, after which the parameter no longer tells whether a picture was
    // given. A null picture hides the icon.
    const bool shown = picture != nullptr;
    icon->sprite = std::move(picture);
    if (icon->sceneObject().IsSwitchedOn() != shown) icon->sceneObject().Activate(shown);
}

// An avatar does not count as an icon here.
bool ListBoxLineItem::HasIcon() const {
    auto* icon = IconImage();
    return icon && icon->sprite != nullptr;
}

void ListBoxLineItem::Paint(const Color& c) const {
    if (auto* bg = Background()) bg->SetColor(c);
}

// Disabled wins over selected, and selected over normal. The highlight is not among the choices,
// so a repaint under the pointer drops it until the pointer enters again.
void ListBoxLineItem::Repaint() const {
    Paint(!_blnEnabled ? _itemDisabledColor : _blnSelected ? _itemSelectedColor : _itemNormalColor);
}

// The highlight covers the selected colour too; no flag changes, so leaving can restore the right
// one.
void ListBoxLineItem::OnPointerEntered(engine::ui::PointerEvent&) {
    Paint(_blnEnabled ? _itemHighlightColor : _itemDisabledColor);
}

void ListBoxLineItem::OnPointerLeft(engine::ui::PointerEvent&) {
    if (!_blnEnabled) return Paint(_itemDisabledColor);
    ListBoxControl* control = LBcontrol();
    // The control's selection list decides, and the row's own flag serves when there is no
    // control.
    const bool selected = control ? control->IsSelectedByIndex(_intIndex) : _blnSelected;
    Paint(selected ? _itemSelectedColor : _itemNormalColor);
}

void ListBoxLineItem::OnClicked(engine::ui::PointerEvent& e) {
    ListBoxControl* control = LBcontrol();
    if (!control || !_blnEnabled) return;
    using engine::input::Input;
    // Copied so that both calls below name the same row index, even if handling the selection
    // renumbers the row.
    const int32_t index = _intIndex;
    // With AutoMultiSelect on, a plain click is passed on as if control were held.
    control->SelectByIndex(index, Input::ShiftHeld(), Input::ControlHeld() || control->AutoMultiSelect);
    // The row is selected first, then the double click is handled. More than one finger on the
    // screen counts as a double click as well.
    if (e.clickCount > 1 || Input::TouchCount() > 1) control->HandleDoubleClick(index);
}
