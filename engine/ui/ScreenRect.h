#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Transform.h"

namespace engine::ui {

class Canvas;

// A rectangle in screen pixels, origin at the bottom-left corner, y up.
struct PixelRect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};

    glm::vec2 max() const { return min + size; }
    glm::vec2 centre() const { return min + size * 0.5f; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where a UI element sits inside its parent's rectangle. The anchors are fractions of the
// parent's rectangle (min and max corner); the element's rectangle is the anchored span plus
// `extraSize`, placed so that its `pivot` (a fraction of its own rectangle) lies
// `anchorOffset` away from the pivot's point within the anchored span. Layout groups may
// drive the rectangle instead. Resolved rectangles are settled once per frame by the canvas
// (or at once by Canvas::LayoutNow) and read back in screen pixels.
//
// It is the element's transform: make UI elements with SceneObject::CreateWith<ScreenRect>.
// Settling writes the pivot's place into the local position (local units from the parent's
// pivot) and the scale into the local scale, so that the world pose of a screen-space element
// is its pivot in screen pixels. Moving the local position or scale from outside moves the
// anchored position or scale to match; reparenting through Transform::SetParent keeps the
// local layout.
class ScreenRect : public Transform {
public:
    ScreenRect() = default;
    ScreenRect(const ScreenRect& other);
    // A new UI element (a scene object with a screen rectangle) under `parent`, or a root.
    static ScreenRect& Create(std::string name, Transform* parent = nullptr);

    const glm::vec2& anchorLow() const { return anchorLow_; }
    const glm::vec2& anchorHigh() const { return anchorHigh_; }
    const glm::vec2& pivot() const { return pivot_; }
    const glm::vec2& anchorOffset() const { return anchorOffset_; }
    const glm::vec2& extraSize() const { return extraSize_; }
    void SetAnchors(glm::vec2 min, glm::vec2 max);
    void SetAnchorLow(glm::vec2 v) { SetAnchors(v, anchorHigh_); }
    void SetAnchorHigh(glm::vec2 v) { SetAnchors(anchorLow_, v); }
    void SetPivot(glm::vec2 v);
    void SetAnchorOffset(glm::vec2 v);
    void SetExtraSize(glm::vec2 v);
    // Stretches to fill the parent, inset by the offsets (left-bottom, right-top).
    void Fill(glm::vec2 insetMin = {0, 0}, glm::vec2 insetMax = {0, 0});
    // The size it resolves to; setting it adjusts extraSize against the parent's last size.
    glm::vec2 size() const { return size_; }
    void SetSize(glm::vec2 size);
    void SetWidth(float w) { SetSize({w, size_.y}); }
    void SetHeight(float h) { SetSize({size_.x, h}); }
    // Offsets of the lower-left and upper-right corners from their anchors.
    glm::vec2 cornerLow() const;
    glm::vec2 cornerHigh() const;
    void SetCorners(glm::vec2 cornerLow, glm::vec2 cornerHigh);
    glm::vec2 scale() const { return scale_; }
    void SetScale(glm::vec2 s);

    // Resolved: the rectangle relative to its own pivot in local units, and on the screen.
    PixelRect localRect() const { return {-pivot_ * size_, size_}; }
    const PixelRect& screenRect() const { return screen_; }
    // Lower-left, upper-left, upper-right, lower-right, in screen pixels.
    std::array<glm::vec2, 4> WorldCorners() const;
    // Local units to screen pixels (the canvas's scale factor and every scale above).
    glm::vec2 pixelScale() const { return pixelScale_; }
    glm::vec2 ScreenToLocal(glm::vec2 screenPoint) const;  // relative to the pivot

    // Hierarchy. With keepLocalLayout the element keeps its anchors, position and size under
    // the new parent; otherwise it keeps its place and size on the screen. Drawing order
    // among siblings is the child order: later siblings are drawn over (and hit before)
    // earlier ones, so Transform::MoveToLast brings an element to the front.
    bool MoveUnder(ScreenRect* parent, bool keepLocalLayout = true);
    ScreenRect* ParentRect() const;

    // The outermost running canvas above (or on) this element. Kept between calls: worked
    // out again only after an object changed its place in a hierarchy or a canvas came, went,
    // or was switched on or off.
    Canvas* canvas() const;
    // A layout value changed here (a size, a place, a text): the canvas settles again.
    void MarkChanged();
    // The tree changed here: an element came, went, moved in the child order or was switched
    // on or off, or a panel group changed. The canvas walks its tree again when it settles.
    void MarkTreeChanged();
    // One of the element's parts (graphic, layout, hints, fitter, group) came or went.
    void PartsChanged() {
        partsStale_ = true;
        MarkTreeChanged();
    }

    // Settles this element's canvas now, so that rectangles read in this frame are current.
    void LayoutNow();

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnPoseChanged() override;
    void OnLocalValuesSet() override;
    void OnParentChanged() override;
    void OnChildrenChanged() override { MarkTreeChanged(); }

private:
    friend class Canvas;
    friend class LayoutSolver;
    bool Refuse(glm::vec2 v, const char* what) const;
    // The element's place changed but not its size (an anchored position, a move through the
    // transform): the canvas places it again and carries what is below along, unworked.
    void MarkMoved();

    glm::vec2 anchorLow_{0.5f}, anchorHigh_{0.5f}, pivot_{0.5f};
    glm::vec2 anchorOffset_{0.0f}, extraSize_{100.0f, 100.0f}, scale_{1.0f};
    // The element's UI parts, looked up again only after one of them was enabled or disabled.
    struct Parts {
        class UiGraphic* graphic = nullptr;
        class ChildLayout* layout = nullptr;
        class LayoutHints* hints = nullptr;
        class SizeFitter* fitter = nullptr;
        class PanelGroup* group = nullptr;
        class ClipArea* clip = nullptr;
    };
    const Parts& parts();
    Parts parts_;
    bool partsStale_ = true;
    // Settled values
    glm::vec2 size_{100.0f, 100.0f};
    glm::vec2 parentSize_{0.0f};
    glm::vec2 localPivot_{0.0f};  // pivot position relative to the parent's pivot, local units
    PixelRect screen_;
    glm::vec2 pivotScreen_{0.0f};
    glm::vec2 pixelScale_{1.0f};
    // What settling last wrote into the transform's local values; anything else came from outside.
    glm::vec2 writtenPosition_{0.0f}, writtenScale_{1.0f};
    std::uint32_t nodeIndex_ = ~0u;  // place in its canvas's walked tree
    // canvas() as last worked out, and the hierarchy and canvas counts it was worked out at.
    mutable Canvas* canvas_ = nullptr;
    mutable std::uint64_t canvasAtMoves_ = ~0ull, canvasAtCanvases_ = ~0ull;
};

}  // namespace engine::ui
