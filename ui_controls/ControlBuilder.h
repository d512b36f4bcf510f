#pragma once
// Builds the list controls' element trees in code, the way a screen lays them out: the list
// box with its title, scroll view, content container, scroll bar and row template (the seven
// row parts in their order), the drop-down list (a field, a button and an inner list box
// below the field) and the progress bar (background, bar container with its bar, value text
// and caption).

#include <string>

#include <glm/glm.hpp>

#include "engine/graphics/Color.h"

namespace engine::ui {
class ScreenRect;
}
class ListBoxControl;
class DropDownListControl;
class ProgressBar;

struct ListBoxLook {
    float rowHeight = 36.0f;
    float titleHeight = 30.0f;
    float barWidth = 16.0f;
    float fontSize = 16.0f;
    // The row's parts from its left edge: position, avatar, name, score, badge, country.
    float positionWidth = 40.0f, avatarWidth = 32.0f, nameWidth = 200.0f, scoreWidth = 80.0f, badgeWidth = 50.0f;
    engine::graphics::Color background{0.13f, 0.16f, 0.24f, 1.0f};
    engine::graphics::Color text{0.1f, 0.1f, 0.12f, 1.0f};
    engine::graphics::Color titleText = engine::graphics::Color::White();
};

class ControlBuilder {
public:
    // A list box whose lower-left corner is `at` in `parent` (anchored at its lower-left).
    static ListBoxControl& BuildListBox(const std::string& name, engine::ui::ScreenRect& parent, glm::vec2 at,
                                        glm::vec2 size, const ListBoxLook& look = {});
    // A one-line field of `size` at `at`; its inner list (`listHeight` high) hangs below it.
    static DropDownListControl& BuildDropDownList(const std::string& name, engine::ui::ScreenRect& parent, glm::vec2 at,
                                                  glm::vec2 size, float listHeight, const ListBoxLook& look = {});
    static ProgressBar& BuildProgressBar(const std::string& name, engine::ui::ScreenRect& parent, glm::vec2 at,
                                         glm::vec2 size);
};
