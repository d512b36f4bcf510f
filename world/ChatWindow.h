#pragma once

#include <functional>
#include <string_view>

#include "engine/graphics/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"

namespace Tovak::Quadrel {

class ChatManager;

// How the chat window is drawn: the app hands in its own panels, text and buttons and its
// colours, so that the window looks like the rest of the app. The defaults draw plain
// rectangles and labels.
struct ChatWindowLook {
    std::function<void(engine::ui::ScreenRect&, engine::graphics::Color)> panel;
    std::function<engine::ui::Label&(engine::ui::ScreenRect&, std::string_view, float, engine::graphics::Color,
                                     engine::ui::Label::Anchor)>
        text;
    std::function<engine::ui::Button&(engine::ui::ScreenRect&, std::string_view, engine::graphics::Color)> button;
    engine::graphics::Color window{1.0f, 1.0f, 1.0f};
    engine::graphics::Color history{1.0f, 0.965f, 0.898f};
    engine::graphics::Color ink{0.149f, 0.275f, 0.325f};
    engine::graphics::Color phrase{0.165f, 0.616f, 0.561f};
    engine::graphics::Color next{0.914f, 0.769f, 0.416f};
    engine::graphics::Color close{0.906f, 0.435f, 0.318f};
    engine::graphics::Color yes{0.478f, 0.714f, 0.282f};
    engine::graphics::Color no{0.906f, 0.435f, 0.318f};
    engine::graphics::Color scrollBar{0.40f, 0.47f, 0.50f};
    float textSize = 30.0f;
    float historySize = 26.0f;
    int phraseButtons = 3;
};

// Builds the chat window under `parent` (a canvas's root or a rectangle of it): a holder that
// stays active and carries the ChatManager, and inside it the panel with the history (a
// scroll view of right- and left-aligned lines and its bar), the row of phrase buttons with
// the page button (the panel's second child, shown when the opener says yes), the close
// button and the yes/no dialog.
ChatManager& BuildChatWindow(engine::ui::ScreenRect& parent, const ChatWindowLook& look = {});

}  // namespace Tovak::Quadrel
