#pragma once
// The app's look: one palette, the reading font at sizes a child reads from a tablet, and
// builders for the pieces every screen uses (rounded panels, big buttons, text), so that
// screens of every part of the product look like one app. Sizes are reference units of the
// screen's root (1280 × 720); buttons are at least 72 units tall, targets a finger finds.

#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/graphics/Color.h"
#include "engine/graphics/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"

namespace school {

struct Palette {
    static constexpr engine::graphics::Color Background{1.00f, 0.965f, 0.898f};  // warm cream
    static constexpr engine::graphics::Color Card{1.0f, 1.0f, 1.0f};
    static constexpr engine::graphics::Color Ink{0.149f, 0.275f, 0.325f};        // deep teal-grey text
    static constexpr engine::graphics::Color SoftInk{0.40f, 0.47f, 0.50f};
    static constexpr engine::graphics::Color Teal{0.165f, 0.616f, 0.561f};
    static constexpr engine::graphics::Color Coral{0.906f, 0.435f, 0.318f};
    static constexpr engine::graphics::Color Sun{0.914f, 0.769f, 0.416f};
    static constexpr engine::graphics::Color Sky{0.290f, 0.565f, 0.886f};
    static constexpr engine::graphics::Color Plum{0.557f, 0.490f, 0.745f};
    static constexpr engine::graphics::Color Leaf{0.478f, 0.714f, 0.282f};
    static constexpr engine::graphics::Color Error{0.78f, 0.18f, 0.20f};
    static constexpr engine::graphics::Color Shade{0.15f, 0.20f, 0.25f, 0.45f};  // behind dialogs
};

// In reference units. The smallest screens the app is made for show the reference area at
// 62.5 % (800 × 600: the 1280-unit width in 800 pixels) and upright phones at 100 % (720 × 1280
// against the 720 × 1280 portrait reference), so Small is 16 pixels there and Body 19 at the
// least: sizes a child reads at arm's length. Text never shrinks below Small to fit its box.
struct TextSizes {
    static constexpr float Title = 56;
    static constexpr float Heading = 40;
    static constexpr float Body = 30;
    static constexpr float Small = 26;
};

class Look {
public:
    // A white rounded rectangle drawn as nine slices; tinted by the image's colour.
    static engine::graphics::SpritePtr Rounded();
    static engine::graphics::SpritePtr Circle();
    // A triangle pointing right: the sign of "play".
    static engine::graphics::SpritePtr PlaySign();

    // An element placed by anchors (fractions of the parent) and offsets (units) from them.
    static engine::ui::ScreenRect& Element(engine::ui::ScreenRect& parent, std::string name, glm::vec2 anchorLow,
                                           glm::vec2 anchorHigh, glm::vec2 cornerLow = {0, 0},
                                           glm::vec2 cornerHigh = {0, 0});
    // An element of a fixed size whose centre sits at a fraction of the parent plus an offset.
    static engine::ui::ScreenRect& Box(engine::ui::ScreenRect& parent, std::string name, glm::vec2 anchor,
                                       glm::vec2 size, glm::vec2 offset = {0, 0});
    // The whole screen in the background colour.
    static engine::ui::Image& Backdrop(engine::ui::ScreenRect& root);
    static engine::ui::Image& Panel(engine::ui::ScreenRect& rect, engine::graphics::Color color, bool rounded = true);
    // Text that fits its rectangle: too long, it shrinks (down to Small, or its own size when
    // that is smaller) and then ends in "…".
    static engine::ui::Label& Text(engine::ui::ScreenRect& rect, std::string_view text, float size,
                                   engine::graphics::Color color = Palette::Ink,
                                   engine::ui::Label::Anchor alignment = engine::ui::Label::Anchor::Centre);
    // Text that stays readable on a fill: white on the darker colours, ink on the light ones
    // (white on the sun yellow is too faint for a child to read).
    static engine::graphics::Color TextOn(engine::graphics::Color fill);
    // A rounded button with a centred caption (in TextOn(color) unless one is given); pressing
    // darkens it.
    static engine::ui::Button& Button(engine::ui::ScreenRect& rect, std::string_view caption, engine::graphics::Color color,
                                      float textSize = TextSizes::Body,
                                      std::optional<engine::graphics::Color> textColor = std::nullopt);
};

}  // namespace school
