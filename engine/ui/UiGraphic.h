#pragma once

#include "engine/core/Component.h"
#include "engine/graphics/Color.h"
#include "engine/ui/ScreenRect.h"

namespace engine::ui {

// Something drawn in a screen rectangle: an image, a raw image or a label. A graphic with
// `hitTarget` on is what pointer ray casts find.
class UiGraphic : public Component {
public:
    const graphics::Color& color() const { return color_; }
    void SetColor(const graphics::Color& c) { color_ = c; }
    bool hitTarget() const { return hitTarget_; }
    void SetHitTarget(bool on);

    ScreenRect* rect() const { return IsAttached() ? dynamic_cast<ScreenRect*>(&transform()) : nullptr; }
    // Settled by the canvas: the colour with every panel group's opacity applied, and the
    // place in the canvas's drawing order (0 is drawn first).
    graphics::Color drawColor() const { return {color_.r, color_.g, color_.b, color_.a * opacity_}; }
    int drawIndex() const { return drawIndex_; }
    // Whether a point (screen pixels) hits this graphic; images may refine it.
    virtual bool Hits(glm::vec2 screenPoint) const;
    // Natural size in local units, for layout (0 when it has none).
    virtual glm::vec2 IdealSize(float /*widthLimit*/) const { return {0.0f, 0.0f}; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class Canvas;
    graphics::Color color_ = graphics::Color::White();
    bool hitTarget_ = true;
    float opacity_ = 1.0f;
    int drawIndex_ = -1;
};

}  // namespace engine::ui
