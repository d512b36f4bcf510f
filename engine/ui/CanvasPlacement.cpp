// Placement: an element's rectangle from its anchors (or its parent's layout), its clip
// area, and the pose written back into its transform.
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/ui/CanvasRules.h"

namespace engine::ui {

using namespace canvas_rules;

// The root is written with its screen pivot and pixel scale, other elements with values relative
// to their parent, since their transforms hang below it. The z of position and scale is read first
// and kept in the plain case, because layout decides only x and y.
void Canvas::WritePose(ScreenRect& r, bool root) {
    const glm::vec3 p = r.LocalPosition(), s = r.LocalScale();
    glm::vec3 at(root ? r.pivotScreen_ : r.localPivot_, p.z);
    glm::vec3 scale(root ? r.pixelScale_ : r.scale_, s.z);
    // Raised around the setters below so that the canvas's own writes are not taken for moves made
    // from outside, which would mark the layout changed again.
    settling_ = true;
    // Without a camera to place it by, a camera canvas's root takes the plain branch and is
    // written like an overlay root.
    if (camera::Camera* c = root && mode == Mode::ScreenCamera ? EventCamera() : nullptr) {
        // In front of the camera at cameraDistance, one local unit covering scaleFactor pixels.
        const float d = std::max(cameraDistance, c->nearDistance);
        // Two screen points one pixel apart, both at depth d, give the world length of a pixel
        // there. With 0.05 world units per pixel and a scaleFactor_ of 2 the local scale is 0.1,
        // so 100 local units span 10 world units, which is 200 pixels.
        const glm::vec3 centre = c->WorldFromScreen({r.pivotScreen_, d});
        const glm::vec3 right = c->WorldFromScreen({r.pivotScreen_ + glm::vec2(1, 0), d});
        const float perPixel = glm::length(right - centre);
        r.SetPosition(centre);
        r.SetRotation(c->transform().Rotation());
        r.SetLocalScale(glm::vec3(perPixel * scaleFactor_));
    } else {
        // Only a pose that differs is written, so settling an element that stayed put leaves its
        // transform alone.
        if (glm::vec3(p) != at) r.SetLocalPosition(at);
        if (glm::vec3(s) != scale) r.SetLocalScale(scale);
    }
    settling_ = false;
    // The layout's x and y are remembered as written; Place compares a child's transform with them
    // at the next settle to tell an outside move from its own result.
    at = glm::vec3(root ? r.pivotScreen_ : r.localPivot_, 0.0f);
    scale = glm::vec3(root ? r.pixelScale_ : r.scale_, 0.0f);
    r.writtenPosition_ = glm::vec2(at);
    r.writtenScale_ = glm::vec2(scale);
}

// Needs the parent's node to be settled already, as size, pivot, scale and clip are all read from
// it. Solve ensures this by going up through the indices, where parents come before children.
void Canvas::Place(std::size_t i) {
    Node& n = nodes_[i];
    ScreenRect& r = *n.rect;
    // A move made through the transform since the last settle becomes a layout value.
    const glm::vec2 movedTo(r.LocalPosition());
    // A position that is not finite is not adopted, so it cannot get into the anchor offset; the
    // pose written at the end replaces it. For a child driven by a layout a move has no effect
    // either, since the layout's place is written back.
    const bool moved = n.parent >= 0 && movedTo != r.writtenPosition_ && Finite2(movedTo);
    if (n.parent >= 0)
        if (const glm::vec2 scale(r.LocalScale()); scale != r.writtenScale_ && Finite2(scale)) r.scale_ = scale;
    if (n.parent < 0) {
        if (mode == Mode::World) {
            // Laid out in the canvas's own units around its pivot; the transform places it.
            r.size_ = glm::max(r.extraSize_, glm::vec2(0.0f));
            r.pixelScale_ = glm::vec2(1.0f);
            r.pivotScreen_ = glm::vec2(0.0f);
        } else {
            // Local units are pixels divided by the scale factor: an area of 1920 by 1080 at
            // factor 1.5 gives a root of 1280 by 720 units, and a pivot of 0.5 lands on pixel
            // (960, 540).
            const PixelRect area = ScreenArea();
            r.size_ = area.size / scaleFactor_;
            r.pixelScale_ = glm::vec2(scaleFactor_);
            r.pivotScreen_ = area.min + r.pivot_ * area.size;
        }
        r.parentSize_ = r.size_;
        r.localPivot_ = glm::vec2(0.0f);
    } else {
        const ScreenRect& p = *nodes_[static_cast<std::size_t>(n.parent)].rect;
        const glm::vec2 ps = p.size_;
        r.parentSize_ = ps;
        glm::vec2 pivotFromCorner;
        if (n.driven) {
            // A driven element takes its size and corner from PlaceChildren on its parent; its
            // anchors, extra size and fitter are not consulted here.
            r.size_ = n.drivenSize;
            pivotFromCorner = n.drivenMin + r.pivot_ * r.size_;
        } else {
            // Both anchors are measured from the parent's lower-left corner. The offset for a
            // moved element is the inverse of the pivot formulas below: with a parent 400 wide,
            // its pivot at 0.5 and both anchors at 0, a move to x = 30 gives 30 + 200 = 230, which
            // comes back as 230 - 200 = 30.
            const glm::vec2 a0 = r.anchorLow_ * ps, a1 = r.anchorHigh_ * ps;
            // The anchored position that puts the pivot where the transform was moved to.
            if (moved) r.anchorOffset_ = movedTo + p.pivot_ * ps - a0 - (a1 - a0) * r.pivot_;
            // The extra size is added to the span between the anchors, so it may be negative:
            // anchors at 0.25 and 0.75 of 400 with -20 extra give 180. Below zero the size stops
            // at zero.
            r.size_ = glm::max(a1 - a0 + r.extraSize_, glm::vec2(0.0f));
            // The fitter replaces the size only on the axes it constrains, from the minimum and
            // preferred sizes Solve gathered before any placing.
            if (n.fitter) {
                const glm::vec2 own = OwnSize(n);
                if (n.fitter->horizontal != SizeFitter::Fit::Unconstrained) r.size_.x = own.x;
                if (n.fitter->vertical != SizeFitter::Fit::Unconstrained) r.size_.y = own.y;
            }
            pivotFromCorner = a0 + (a1 - a0) * r.pivot_ + r.anchorOffset_;
        }
        // Local positions count from the parent's pivot, not from its corner.
        r.localPivot_ = pivotFromCorner - p.pivot_ * ps;
        r.pixelScale_ = p.pixelScale_ * r.scale_;
        // The local pivot is in the parent's units, so it is scaled by the parent's pixel scale
        // and not by this element's own.
        r.pivotScreen_ = p.pivotScreen_ + p.pixelScale_ * r.localPivot_;
    }
    r.screen_ = {r.pivotScreen_ - r.pixelScale_ * r.pivot_ * r.size_, r.pixelScale_ * r.size_};
    if (n.parent >= 0) ClipFromParent(n);
    // The root of a world canvas is not written: its transform is the input that places the
    // canvas.
    if (n.parent >= 0 || mode != Mode::World) WritePose(r, n.parent < 0);
}

void Canvas::ClipFromParent(Node& n) const {
    const Node& p = nodes_[static_cast<std::size_t>(n.parent)];
    // An element's own clip area does not clip the element itself, only what is below it, so the
    // flags come from the parent alone.
    n.clipped = p.clipped || p.clipsBelow;
    if (p.clipsBelow) {
        const PixelRect& own = p.rect->screen_;
        const glm::vec2 lo = p.clipped ? glm::max(own.min, p.clip.min) : own.min;
        const glm::vec2 hi = p.clipped ? glm::min(own.max(), p.clip.max()) : own.max();
        // Where the two areas do not meet, the size is held at zero and nothing shows: 0 to 100
        // against 150 to 200 gives lo 150, hi 100 and a width of 0.
        n.clip = {lo, glm::max(hi - lo, glm::vec2(0.0f))};
    } else {
        n.clip = p.clip;
    }
}

// Records only where the children should go; each child's own Place call applies it later. It must
// therefore run after Place(i), which settles the size used here, and before the children are
// placed.
void Canvas::PlaceChildren(std::size_t i) {
    Node& n = nodes_[i];
    ScreenRect& r = *n.rect;
    if (!n.layout) return;
    kids_.clear();
    // Stepping to a node's end skips its whole subtree, so only direct children are listed. Those
    // outside the layout stay undriven and are placed by their anchors.
    for (std::uint32_t j = static_cast<std::uint32_t>(i) + 1; j < n.end; j = nodes_[j].end)
        if (Counts(nodes_[j])) kids_.push_back(&nodes_[j]);
    // The stack's gap count subtracts one from the unsigned number of children and the grid
    // divides by its columns, so neither may see an empty list.
    if (kids_.empty()) return;
    const Padding& pad = n.layout->padding;
    const glm::vec2 room = glm::max(r.size_ - glm::vec2(pad.left + pad.right, pad.top + pad.bottom), glm::vec2(0.0f));
    if (auto* stack = dynamic_cast<StackLayout*>(n.layout))
        PlaceInStack(n, *stack, room);
    else if (auto* grid = dynamic_cast<GridLayout*>(n.layout))
        PlaceInGrid(n, *grid, room);
}

// One after another along the stack's axis: sizes from the children's preferred sizes, shrunk
// towards their minimum when room is short, grown by their flexible shares when it is spare.
void Canvas::PlaceInStack(Node& n, const StackLayout& stack, glm::vec2 room) {
    const ScreenRect& r = *n.rect;
    const Padding& pad = n.layout->padding;
    const ChildLayout::Align align = n.layout->childAlignment;
    const auto& kids = kids_;
    const bool vertical = stack.vertical();
    const int main = vertical ? 1 : 0, cross = 1 - main;
    const bool controlMain = vertical ? stack.controlChildHeight : stack.controlChildWidth;
    const bool controlCross = vertical ? stack.controlChildWidth : stack.controlChildHeight;
    const bool expandMain = vertical ? stack.expandChildHeight : stack.expandChildWidth;
    const bool expandCross = vertical ? stack.expandChildWidth : stack.expandChildHeight;
    sizes_.assign(kids.size(), 0.0f);
    auto& sizes = sizes_;
    float used = stack.spacing * static_cast<float>(kids.size() - 1), flexSum = 0.0f;
    for (std::size_t k = 0; k < kids.size(); ++k) {
        // Children whose main size is not controlled keep their own size and add nothing to
        // flexSum, so they neither grow nor shrink.
        sizes[k] = controlMain ? kids[k]->preferred[main] : OwnSize(*kids[k])[main];
        used += sizes[k];
        if (controlMain) flexSum += expandMain ? std::max(kids[k]->flexible[main], 1.0f) : kids[k]->flexible[main];
    }
    float spare = room[main] - used;
    if (spare < 0 && controlMain) {
        // Not enough room: shrink from preferred towards minimum, evenly.
        float give = 0.0f;
        for (std::size_t k = 0; k < kids.size(); ++k) give += sizes[k] - kids[k]->minSize[main];
        // Each child gives up the same fraction of what it has above its minimum. Preferred sizes
        // 100 and 60 with minimums 40 and 60 are 30 over a room of 130: t is 30 / 60, giving 70
        // and 60. At t = 1 all are at their minimum and the rest overflows.
        const float t = give > 0 ? std::min(-spare / give, 1.0f) : 0.0f;
        for (std::size_t k = 0; k < kids.size(); ++k) sizes[k] -= (sizes[k] - kids[k]->minSize[main]) * t;
        spare = 0.0f;
    } else if (spare > 0 && flexSum > 0) {
        for (std::size_t k = 0; k < kids.size(); ++k) {
            const float f = expandMain ? std::max(kids[k]->flexible[main], 1.0f) : kids[k]->flexible[main];
            // Spare room is split by share: 90 units between shares 1 and 2 add 30 and 60.
            sizes[k] += spare * f / flexSum;
        }
        spare = 0.0f;
    }
    const int mainWhere = vertical ? Row(align) : Column(align);
    // Rows count from the top but y grows upwards, so a horizontal stack flips the row: Top, row
    // 0, becomes 2, the high end.
    const int crossWhere = vertical ? Column(align) : 2 - Row(align);  // 0 = low end along cross
    // Only room that no child took is left to align; when the children overflow, the offset is 0
    // and they run past the far end.
    float at = AlignOffset(mainWhere, room[main], room[main] - std::max(spare, 0.0f));
    for (std::size_t k = 0; k < kids.size(); ++k) {
        Node& kid = *kids[k];
        float crossSize = OwnSize(kid)[cross];
        if (controlCross) {
            const bool grow = expandCross || kid.flexible[cross] > 0;
            // The room has the last word here: even a minimum larger than it is cut to fit.
            crossSize = grow ? room[cross] : std::min(std::max(kid.preferred[cross], kid.minSize[cross]), room[cross]);
        }
        glm::vec2 min, size;
        size[main] = std::max(sizes[k], 0.0f);
        size[cross] = std::max(crossSize, 0.0f);
        if (vertical) {
            // `at` runs down from the top while y is measured from the bottom. In a height of 300
            // with 10 of top padding, a first child 50 high starts at 240; after a spacing of 5
            // the next one of that height starts at 185.
            min.y = r.size_.y - pad.top - at - size.y;
            min.x = pad.left + AlignOffset(crossWhere, room.x, size.x);  // 0 left
        } else {
            min.x = pad.left + at;
            // Cross along y: 0 bottom, 1 middle, 2 top.
            min.y = pad.bottom + AlignOffset(crossWhere, room.y, size.y);
        }
        kid.driven = true;
        kid.drivenMin = min;
        kid.drivenSize = size;
        at += size[main] + stack.spacing;
    }
}

// In cells of one size, row by row from the top-left corner, the block aligned in the room.
void Canvas::PlaceInGrid(Node& n, const GridLayout& grid, glm::vec2 room) {
    const ScreenRect& r = *n.rect;
    const Padding& pad = n.layout->padding;
    const ChildLayout::Align align = n.layout->childAlignment;
    const auto& kids = kids_;
    // Columns beyond the number of children are dropped, so that the block aligned below is no
    // wider than its filled cells.
    const int cols = std::min(GridColumns(grid, kids.size(), room.x), static_cast<int>(kids.size()));
    // Rounded up so that a part-filled last row counts: 7 children in 3 columns take 3 rows.
    const int rows = static_cast<int>((kids.size() + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols));
    const glm::vec2 step = grid.cellSize + grid.cellSpacing;
    // The step includes the gap after a cell, so one gap is taken off: 3 columns of 50 with gaps
    // of 10 are 170 wide, not 180.
    const glm::vec2 block(static_cast<float>(cols) * step.x - grid.cellSpacing.x, static_cast<float>(rows) * step.y - grid.cellSpacing.y);
    const float ox = AlignOffset(Column(align), room.x, block.x);
    const float oy = AlignOffset(Row(align), room.y, block.y);
    for (std::size_t k = 0; k < kids.size(); ++k) {
        const int c = static_cast<int>(k) % cols, row = static_cast<int>(k) / cols;
        Node& kid = *kids[k];
        kid.driven = true;
        kid.drivenSize = glm::max(grid.cellSize, glm::vec2(0.0f));
        kid.drivenMin = {pad.left + ox + static_cast<float>(c) * step.x,
                         r.size_.y - pad.top - oy - static_cast<float>(row) * step.y - grid.cellSize.y};
    }
}

// For elements placed by their anchors only; SolveChanged sends the root and children of a layout
// through Solve instead. No transform below is written, because local poses there are relative to
// their parents and stay as they were.
void Canvas::Replace(std::uint32_t k) {
    Place(k);
    // Sizes, scales and places within the moved element still hold: what is below only
    // follows its parent on the screen and through clip areas.
    for (std::uint32_t j = k + 1; j < nodes_[k].end; ++j) {
        // Index order has the parent's screen pivot and clip updated before its children read
        // them.
        Node& n = nodes_[j];
        ScreenRect& r = *n.rect;
        const ScreenRect& p = *nodes_[static_cast<std::size_t>(n.parent)].rect;
        r.pivotScreen_ = p.pivotScreen_ + p.pixelScale_ * r.localPivot_;
        r.screen_ = {r.pivotScreen_ - r.pixelScale_ * r.pivot_ * r.size_, r.pixelScale_ * r.size_};
        ClipFromParent(n);
    }
}

}  // namespace engine::ui
