/*
 * Paints white sprites into textures and builds the app's interface pieces around them. Coverage
 * goes into alpha while the colour stays white, so that one sprite can be tinted to any colour by
 * the image that shows it. Element or Box first places a rectangle; Panel, Text or Button then
 * adds the components to it. Button is built from the others: a Panel on the given rectangle and a
 * Text on a child of it. The only state kept is the three sprites, each made at its first use.
 */
#include "apps/school/Look.h"

#include <algorithm>
#include <cmath>

#include "apps/school/AppSounds.h"
#include "engine/core/SceneObject.h"

namespace school {

using engine::graphics::Color;
using engine::graphics::Color32;
using engine::graphics::Texture;

namespace {
constexpr int kRoundSize = 96;
// Must stay below the slice border that Panel derives from kRoundSize (47), or part of the
// corner's curve falls into the stretched slices.
constexpr float kRadius = 40;

// A white shape with soft edges: coverage from the signed distance to its outline.
std::shared_ptr<Texture> Shape(int size, float radius) {
    auto t = std::make_shared<Texture>(size, size);
    const float half = static_cast<float>(size) / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const glm::vec2 p{static_cast<float>(x) + 0.5f - half, static_cast<float>(y) + 0.5f - half};
            // Folds the four corners into one and measures from the centre of its arc. With size
            // 96 and radius 40 the arc's centre is 8 from the middle; with radius equal to half
            // the size, as Circle has it, the arcs meet in a full circle.
            const glm::vec2 q = glm::abs(p) - glm::vec2(half - radius);
            // Outside the inner box the length counts, inside it the larger (negative) side does.
            // At the left edge's middle, p = (-47.5, 0.5) gives q = (39.5, -7.5) and d = -0.5,
            // still fully covered; the corner pixel gives d of about 15.9 and stays clear.
            const float d = glm::length(glm::max(q, glm::vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
            const float a = std::clamp(0.5f - d, 0.0f, 1.0f);
            t->SetPixel(x, y, Color32{255, 255, 255, static_cast<std::uint8_t>(std::lround(a * 255))});
        }
    return t;
}
}  // namespace

engine::graphics::SpritePtr Look::Rounded() {
    // Allocated once and never deleted, so that no destructor runs for it at exit.
    static auto* sprite = new engine::graphics::SpritePtr(engine::graphics::Sprite::Create(Shape(kRoundSize, kRadius)));
    return *sprite;
}

engine::graphics::SpritePtr Look::Circle() {
    static auto* sprite = new engine::graphics::SpritePtr(engine::graphics::Sprite::Create(Shape(128, 64)));
    return *sprite;
}

engine::graphics::SpritePtr Look::PlaySign() {
    static auto* sprite = new engine::graphics::SpritePtr([] {
        constexpr int n = 96;
        auto t = std::make_shared<Texture>(n, n);
        // Distance to the triangle (8, 4), (8, 92), (90, 48), for soft edges.
        const glm::vec2 a{8, 4}, b{90, 48}, c{8, 92};
        // Signed distance from p to the line through u and v. It is negative inside only while the
        // corners are passed in the order a, b, c; the reverse order would turn the shape inside
        // out.
        auto edge = [](glm::vec2 p, glm::vec2 u, glm::vec2 v) {
            const glm::vec2 e = glm::normalize(v - u);
            return (p.x - u.x) * e.y - (p.y - u.y) * e.x;
        };
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const glm::vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                // The largest of the three decides: a point is inside only when it is inside all
                // three edges.
                const float d = std::max({edge(p, a, b), edge(p, b, c), edge(p, c, a)});
                const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
                t->SetPixel(x, y, Color32{255, 255, 255, static_cast<std::uint8_t>(std::lround(cover * 255))});
            }
        return engine::graphics::Sprite::Create(t);
    }());
    return *sprite;
}

engine::ui::ScreenRect& Look::Element(engine::ui::ScreenRect& parent, std::string name, glm::vec2 anchorLow,
                                      glm::vec2 anchorHigh, glm::vec2 cornerLow, glm::vec2 cornerHigh) {
    auto& r = engine::ui::ScreenRect::Create(std::move(name), &parent);
    r.SetAnchors(anchorLow, anchorHigh);
    r.SetPivot({0.5f, 0.5f});
    r.SetCorners(cornerLow, cornerHigh);
    return r;
}

engine::ui::ScreenRect& Look::Box(engine::ui::ScreenRect& parent, std::string name, glm::vec2 anchor, glm::vec2 size,
                                  glm::vec2 offset) {
    auto& r = engine::ui::ScreenRect::Create(std::move(name), &parent);
    // Both anchors at one point add no size from the parent, so the extra size is the element's
    // whole size.
    r.SetAnchors(anchor, anchor);
    r.SetPivot({0.5f, 0.5f});
    r.SetExtraSize(size);
    r.SetAnchorOffset(offset);
    return r;
}

engine::ui::Image& Look::Backdrop(engine::ui::ScreenRect& root) {
    auto& r = Element(root, "backdrop", {0, 0}, {1, 1});
    auto& im = r.sceneObject().Add<engine::ui::Image>();
    im.SetColor(Palette::Background);
    // It covers the whole screen, so it must not be a target for the pointer.
    im.SetHitTarget(false);
    return im;
}

engine::ui::Image& Look::Panel(engine::ui::ScreenRect& rect, Color color, bool rounded) {
    auto& im = rect.sceneObject().Add<engine::ui::Image>();
    if (rounded) {
        im.sprite = Rounded();
        im.kind = engine::ui::Image::Kind::Sliced;
        // A border of 47 on each side of the 96-pixel sprite leaves a middle of 2 pixels to
        // stretch, while the rounded corners keep their shape.
        const float b = static_cast<float>(kRoundSize) / 2.0f - 1.0f;
        im.sliceBorder = {b, b, b, b};
    }
    im.SetColor(color);
    return im;
}

engine::ui::Label& Look::Text(engine::ui::ScreenRect& rect, std::string_view text, float size, Color color,
                              engine::ui::Label::Anchor alignment) {
    auto& l = rect.sceneObject().Add<engine::ui::Label>();
    l.SetText(std::string(text));
    l.SetFontSize(size);
    l.SetColor(color);
    l.alignment = alignment;
    l.SetHitTarget(false);
    // A text of size 30 may shrink to 26, but one of size 20 stays at 20: the limit is never above
    // the text's own size.
    l.shrinkTo = std::min(size, TextSizes::Small);
    l.ellipsis = true;
    return l;
}

Color Look::TextOn(Color fill) {
    // Green weighs most, blue least. Sun comes to about 0.77 and gets ink, Teal to about 0.52 and
    // gets white; Leaf, at 0.63, is just over the limit and gets ink.
    const float luminance = 0.2126f * fill.r + 0.7152f * fill.g + 0.0722f * fill.b;
    return luminance > 0.6f ? Palette::Ink : Color::White();
}

engine::ui::Button& Look::Button(engine::ui::ScreenRect& rect, std::string_view caption, Color color, float textSize,
                                 std::optional<Color> textColor) {
    auto& face = Panel(rect, color);
    auto& b = rect.sceneObject().Add<engine::ui::Button>();
    // The button recolours the panel made above, so the tints are full colours derived from the
    // fill and restTint repeats the panel's own.
    b.tinted = engine::Ref<engine::ui::UiGraphic>(face);
    b.restTint = color;
    b.hoverTint = Color::Lerp(color, Color::White(), 0.15f);
    b.focusTint = b.hoverTint;
    b.pressTint = Color::Lerp(color, Color::Black(), 0.2f);
    b.offTint = Color::Lerp(color, Color(0.8f, 0.8f, 0.8f), 0.7f);
    b.clicked.Add([] { AppSounds::Click(); });
    // The caption is inset by 12 units at the sides and 4 above and below: a 300 × 72 button
    // leaves it 276 × 64 before the text shrinks.
    auto& label = Element(rect, "caption", {0, 0}, {1, 1}, {12, 4}, {-12, -4});
    Text(label, caption, textSize, textColor.value_or(TextOn(color)));
    return b;
}

}  // namespace school
