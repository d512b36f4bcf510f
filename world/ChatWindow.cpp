/*
 * Builds the chat window as a tree of rectangles and stores its parts in a ChatManager, which it
 * returns. The helpers make rectangles, backgrounds, labels and buttons; for the last three, a
 * function set in the look takes over from the plain version. Clicks are not hooked here:
 * ChatManager does that on its first frame and in ShowDialog.
 */
#include "world/ChatWindow.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollBar.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SizeFitter.h"
#include "world/ChatManager.h"
#include "world/ChatPhraseButton.h"
#include "world/NextButton.h"

namespace Tovak::Quadrel {

namespace {

using engine::ui::Label;
using engine::ui::ScreenRect;

// The anchors low and high are fractions of the parent; the corners then shift the edges by fixed
// amounts. Corners of {16, 8} and {-16, -8} leave a margin of 16 at the sides and 8 at top and
// bottom.
ScreenRect& Element(ScreenRect& parent, std::string name, glm::vec2 low, glm::vec2 high, glm::vec2 cornerLow = {0, 0},
                    glm::vec2 cornerHigh = {0, 0}) {
    auto& r = ScreenRect::Create(std::move(name), &parent);
    r.SetAnchors(low, high);
    r.SetPivot({0.5f, 0.5f});
    r.SetCorners(cornerLow, cornerHigh);
    return r;
}

void Panel(const ChatWindowLook& look, ScreenRect& rect, engine::graphics::Color color) {
    if (look.panel) return look.panel(rect, color);
    rect.sceneObject().Add<engine::ui::Image>().SetColor(color);
}

Label& Text(const ChatWindowLook& look, ScreenRect& rect, std::string_view text, float size,
            engine::graphics::Color color, Label::Anchor alignment) {
    if (look.text) return look.text(rect, text, size, color, alignment);
    auto& label = rect.sceneObject().Add<Label>();
    label.SetText(std::string(text));
    label.SetFontSize(size);
    label.SetColor(color);
    label.alignment = alignment;
    // A caption lies over its button and must not take the press meant for it.
    label.SetHitTarget(false);
    return label;
}

engine::ui::Button& MakeButton(const ChatWindowLook& look, ScreenRect& rect, std::string_view caption,
                               engine::graphics::Color color) {
    if (look.button) return look.button(rect, caption, color);
    Panel(look, rect, color);
    auto& button = rect.sceneObject().Add<engine::ui::Button>();
    Text(look, Element(rect, "caption", {0, 0}, {1, 1}, {12, 4}, {-12, -4}), caption, look.textSize,
         engine::graphics::Color::White(), Label::Anchor::Centre);
    return button;
}

}  // namespace

ChatManager& BuildChatWindow(ScreenRect& parent, const ChatWindowLook& look) {
    ScreenRect& holder = Element(parent, "Chat Window", {0, 0}, {1, 1});
    auto& chat = holder.sceneObject().Add<ChatManager>();

    // The panel on the right of the screen, leaving the player's view free on the left.
    ScreenRect& panel = Element(holder, "Chat Panel", {0.52f, 0.04f}, {0.98f, 0.96f});
    Panel(look, panel, look.window);
    chat.chatPanel = engine::Ref<engine::SceneObject>(&panel.sceneObject());

    // First child: the history, newest line at the bottom.
    ScreenRect& history = Element(panel, "History", {0, 0.3f}, {1, 0.86f}, {16, 8}, {-16, -8});
    Panel(look, history, look.history);
    chat.chatHistoryPanel = engine::Ref<engine::SceneObject>(&history.sceneObject());
    // The 40 on the right makes room for the scroll bar, which runs from -32 to -8: 24 wide, with
    // a gap of 8 beside the text.
    ScreenRect& viewport = Element(history, "Viewport", {0, 0}, {1, 1}, {12, 8}, {-40, -8});
    ScreenRect& content = Element(viewport, "Lines", {0, 1}, {1, 1});
    // Anchored and pivoted at the top edge, the content grows downwards as lines are added.
    content.SetPivot({0.5f, 1.0f});
    // As tall as its lines: the bar at 0 shows the newest at the bottom.
    content.sceneObject().Add<engine::ui::SizeFitter>().vertical = engine::ui::SizeFitter::Fit::IdealSize;
    Label& lines = Text(look, content, "", look.historySize, look.ink, Label::Anchor::TopLeft);
    lines.richText = true;
    lines.wrap = true;
    lines.shrinkTo = 0.0f;
    lines.ellipsis = false;
    chat.chatHistory = engine::Ref<Label>(&lines);
    auto& view = viewport.sceneObject().Add<engine::ui::ScrollView>();
    view.content = engine::Ref<ScreenRect>(&content);
    view.horizontal = false;
    ScreenRect& barRect = Element(history, "Scroll Bar", {1, 0}, {1, 1}, {-32, 8}, {-8, -8});
    // The handle's colour at quarter opacity, so that the handle stands out on its track.
    Panel(look, barRect, engine::graphics::Color(look.scrollBar.r, look.scrollBar.g, look.scrollBar.b, 0.25f));
    auto& bar = barRect.sceneObject().Add<engine::ui::ScrollBar>();
    ScreenRect& handle = Element(barRect, "Handle", {0, 0}, {1, 0.3f});
    Panel(look, handle, look.scrollBar);
    bar.handle = engine::Ref<ScreenRect>(&handle);
    bar.direction = engine::ui::SlideDirection::BottomToTop;
    view.verticalBar = engine::Ref<engine::ui::ScrollBar>(&bar);
    // The scroll view and the manager share this bar: the view scrolls with it, and RefreshMessage
    // sets it to 0 after new text.
    chat.scrollBar = engine::Ref<engine::ui::ScrollBar>(&bar);

    // Second child: the phrases, a row of big buttons and the page button.
    ScreenRect& row = Element(panel, "Phrases", {0, 0}, {1, 0.3f}, {16, 16}, {-16, -8});
    // At least one button, which also keeps the division below from dividing by zero.
    const int count = look.phraseButtons > 0 ? look.phraseButtons : 1;
    // The phrases share 0.84 of the row and the page button has the rest. Three buttons get 0.28
    // each, starting at 0, 0.28 and 0.56.
    const float share = 0.84f / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        const float left = share * static_cast<float>(i);
        ScreenRect& place = Element(row, "Phrase " + std::to_string(i + 1), {left, 0}, {left + share, 1}, {6, 0}, {-6, 0});
        MakeButton(look, place, "", look.phrase);
        // Placed on the rectangle that carries the plain button, because ChatPhraseButton::Init
        // looks for the button from there.
        auto& phrase = place.sceneObject().Add<ChatPhraseButton>();
        // Searched for because look.button may build its caption in its own way. Without a label
        // the button still sends its phrase but shows no text.
        if (Label* caption = place.sceneObject().FindBelow<Label>(true)) {
            phrase.buttonText = engine::Ref<Label>(caption);
            caption->wrap = true;
        }
        // The order here is the order in which PopulatePhrase hands out phrases, so they read from
        // left to right.
        chat.buttonsOnScene.emplace_back(&phrase);
    }
    ScreenRect& nextPlace = Element(row, "Next", {0.84f, 0}, {1, 1}, {6, 0}, {0, 0});
    MakeButton(look, nextPlace, ">", look.next);
    chat.nextButton = engine::Ref<NextButton>(&nextPlace.sceneObject().Add<NextButton>());

    // The title line with the close button.
    ScreenRect& top = Element(panel, "Title", {0, 0.86f}, {1, 1}, {16, 4}, {-16, -8});
    ScreenRect& closePlace = Element(top, "Close", {1, 0}, {1, 1}, {-80, 0}, {0, 0});
    chat.closeButton = engine::Ref<engine::ui::Button>(&MakeButton(look, closePlace, "X", look.close));

    // The yes/no dialog over the panel.
    ScreenRect& dialog = Element(panel, "Dialog", {0.06f, 0.32f}, {0.94f, 0.84f});
    Panel(look, dialog, look.history);
    chat.dialogPanel = engine::Ref<engine::SceneObject>(&dialog.sceneObject());
    chat.dialogText = engine::Ref<Label>(
        &Text(look, Element(dialog, "Question", {0, 0.45f}, {1, 1}, {16, 0}, {-16, -16}), "", look.textSize, look.ink,
              Label::Anchor::Centre));
    chat.Yes = engine::Ref<engine::ui::Button>(
        &MakeButton(look, Element(dialog, "Yes", {0.08f, 0.08f}, {0.46f, 0.42f}), "Yes", look.yes));
    chat.No = engine::Ref<engine::ui::Button>(
        &MakeButton(look, Element(dialog, "No", {0.54f, 0.08f}, {0.92f, 0.42f}), "No", look.no));
    // Hidden until a conversation opens.
    panel.sceneObject().Activate(false);
    return chat;
}

}  // namespace Tovak::Quadrel
