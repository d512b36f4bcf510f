#pragma once

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/graphics/Sprite.h"
#include "engine/ui/Control.h"

namespace engine::ui {

class Image;
class Label;
class Toggle;

// One choice of a drop-down menu: a text, and a picture where it has one.
struct MenuOption {
    std::string text;
    graphics::SpritePtr image;
};

// A field that shows the chosen option and, when clicked (or submitted), opens the list of
// all options over everything else on its canvas. The list is a copy of `listTemplate`, an
// inactive UI element (usually a child of the menu, placed below it); inside it, `rowToggle`
// is the row that is copied once per option, with `rowLabel` and `rowImage` showing the
// option. The list opens below the field, or above it when there is no room below; a
// scroll view in the list is scrolled to the chosen row. Choosing a row (click, or Enter
// on the selected row; the arrow keys move between rows) sets the value and closes the
// list; so do a click outside it and Escape, which keep the value. Rows whose toggle is
// not usable cannot be chosen and are stepped over by the arrow keys.
class DropDownMenu : public Control {
public:
    DropDownMenu() = default;
    DropDownMenu(const DropDownMenu& other);
    ~DropDownMenu() override;

    std::vector<MenuOption> options;
    Ref<Label> caption;        // shows the chosen option's text
    Ref<Image> captionPicture;   // shows its picture (hidden when it has none)
    Ref<SceneObject> listTemplate;
    Ref<Toggle> rowToggle;
    Ref<Label> rowLabel;
    Ref<Image> rowImage;
    Event<int> valueChanged;

    int value() const { return value_; }
    // Past the options (or below 0) the value is clamped, with a log line.
    void SetValue(int value, bool notify = true);
    void AddOption(std::string text, graphics::SpritePtr image = nullptr);
    void AddTextOptions(const std::vector<std::string>& texts);
    void RemoveAllOptions();
    // Shows the chosen option in the caption again (after `options` was edited directly).
    void ShowChosen();

    void Open();
    void Close();
    bool IsOpen() const { return static_cast<bool>(list_); }
    // The open list and its option rows (in option order); empty while closed.
    SceneObject* openList() const { return list_.Get(); }
    std::vector<Toggle*> OpenRows() const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;
    void OnClicked(PointerEvent&) override;
    void OnSubmitted() override;
    void OnCancelled() override { Close(); }

private:
    void Choose(int index);
    int Clamp(int v, bool log) const;
    Ref<SceneObject> list_, blocker_;
    std::vector<Ref<Toggle>> rows_;
    int value_ = 0;
    int openedFrame_ = -1;
};

}  // namespace engine::ui
