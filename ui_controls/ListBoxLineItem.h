#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/graphics/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/UiReceiver.h"
#include "world/Avatar.h"

class ListBoxControl;

// One row of a list box, on a copy of the list's row template. The template's children, by
// position: 0 position text (shows the value), 1 main text, 2 sub text, 3 badge text,
// 4 country text, 5 icon image, 6 avatar image; the row's own image is its background,
// painted by state. Changing X, Y, Width or Height places the row at once.
class ListBoxLineItem : public engine::ui::UiReceiver {
public:
    ListBoxLineItem() : UiReceiver(Hover | Click) {}
    ListBoxLineItem(const ListBoxLineItem& other);

    engine::Ref<engine::SceneObject> ListBoxControlObject;
    ListBoxControl* LBcontrol() const;

    int32_t Index() const { return _intIndex; }
    void Index(int32_t index);
    const std::string& Value() const { return _strValue; }
    void Value(std::string_view value);
    int32_t IntValue() const;
    const std::string& Text() const { return _strMainText; }
    void Text(std::string_view text);
    const std::string& SubText() const { return _strSubText; }
    void SubText(std::string_view text);
    const std::string& BadgeText() const { return _strBadgeText; }
    void BadgeText(std::string_view text);
    const std::string& Country() const { return _strCountryText; }
    void Country(std::string_view text);

    float X() const { return _fXpos; }
    void X(float x);
    float Y() const { return _fYpos; }
    void Y(float y);
    float Width() const { return _fWidth; }
    void Width(float w);
    float Height() const { return _fHeight; }
    void Height(float h);
    float Spacing() const { return _fSpace; }
    void Spacing(float s) { _fSpace = s; }

    bool Selected() const { return _blnSelected; }
    void Selected(bool on);
    bool Enabled() const { return _blnEnabled; }
    void Enabled(bool on);
    bool Shown() const { return _blnShown; }
    void Shown(bool on);

    void ItemNormalColor(const engine::graphics::Color& c) { _itemNormalColor = c; }
    void ItemHighlightColor(const engine::graphics::Color& c) { _itemHighlightColor = c; }
    void ItemSelectedColor(const engine::graphics::Color& c) { _itemSelectedColor = c; }
    void ItemDisabledColor(const engine::graphics::Color& c);

    // Places the row from its index: x = spacing, y = -(spacing + (spacing + height) * index),
    // shifted down by the list boxes' shared top band.
    void AutoSize();
    // The avatar icon shows the code; the icon image's picture is dropped.
    void SetAvatar(std::string_view avatarCode);
    // The icon image is shown only while it has a picture.
    void SetIcon(engine::graphics::SpritePtr picture);
    void ClearIcon();
    bool HasIcon() const;

    // The row's parts, by child position (null when the template lacks one).
    engine::ui::Label* PositionLabel() const { return LabelAt(0); }
    engine::ui::Label* MainLabel() const { return LabelAt(1); }
    engine::ui::Label* SubLabel() const { return LabelAt(2); }
    engine::ui::Label* BadgeLabel() const { return LabelAt(3); }
    engine::ui::Label* CountryLabel() const { return LabelAt(4); }
    engine::ui::Image* IconImage() const {
        FindParts();
        return parts_.icon.Get();
    }
    // The avatar icon: five picture layers chosen by an avatar code.
    Tovak::Quadrel::Avatar* AvatarIcon() const {
        FindParts();
        return parts_.avatar.Get();
    }
    engine::ui::Image* Background() const {
        FindParts();
        return parts_.background.Get();
    }

protected:
    void OnPointerEntered(engine::ui::PointerEvent&) override;
    void OnPointerLeft(engine::ui::PointerEvent&) override;
    void OnClicked(engine::ui::PointerEvent& e) override;

private:
    engine::ui::Label* LabelAt(std::size_t child) const {
        FindParts();
        return parts_.labels[child].Get();
    }
    void ShowText(std::size_t child, const std::string& text) const;
    void Repaint() const;
    void Paint(const engine::graphics::Color& c) const;
    void ApplyPosition();
    void FindParts() const;

    int32_t _intIndex = 0;
    std::string _strValue, _strMainText, _strSubText, _strBadgeText, _strCountryText;
    float _fXpos = 2.0f, _fYpos = -2.0f;
    float _fWidth = 0.0f, _fHeight = 0.0f;
    float _fSpace = 2.0f;
    bool _blnSelected = false, _blnEnabled = true, _blnShown = true;
    engine::graphics::Color _itemNormalColor = engine::graphics::Color::White();
    engine::graphics::Color _itemHighlightColor{0.9f, 0.9f, 1.0f, 1.0f};
    engine::graphics::Color _itemSelectedColor{0.6f, 0.8f, 1.0f, 1.0f};
    engine::graphics::Color _itemDisabledColor{0.8f, 0.8f, 0.8f, 1.0f};

    // The parts, found by position once: a fill of a thousand rows sets each part several times.
    struct Parts {
        engine::Ref<engine::ui::Label> labels[5];
        engine::Ref<engine::ui::Image> icon, background;
        engine::Ref<Tovak::Quadrel::Avatar> avatar;
        engine::Ref<engine::ui::ScreenRect> rect;
    };
    mutable Parts parts_;
    mutable bool partsFound_ = false;
};
