#pragma once
// What the canvas's walk, solver and placement share: small rules about nodes and layouts.
// Private to the canvas's own files.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/glm.hpp>

#include "engine/ui/Canvas.h"
#include "engine/ui/ChildLayout.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/LayoutHints.h"
#include "engine/ui/SizeFitter.h"

namespace engine::ui::canvas_rules {

inline bool Finite2(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

inline bool Counts(const Canvas::Node& n) { return !(n.hints && n.hints->outsideLayout); }

// Own size of an element whose place, but not size, a layout decides.
inline glm::vec2 OwnSize(const Canvas::Node& n) {
    glm::vec2 s = n.rect->extraSize();
    if (n.fitter) {
        if (n.fitter->horizontal != SizeFitter::Fit::Unconstrained)
            s.x = n.fitter->horizontal == SizeFitter::Fit::MinSize ? n.minSize.x : n.preferred.x;
        if (n.fitter->vertical != SizeFitter::Fit::Unconstrained)
            s.y = n.fitter->vertical == SizeFitter::Fit::MinSize ? n.minSize.y : n.preferred.y;
    }
    return glm::max(s, glm::vec2(0.0f));
}

inline int GridColumns(const GridLayout& g, std::size_t count, float width) {
    const int n = static_cast<int>(count);
    const int k = std::max(g.lineCount, 1);
    switch (g.lines) {
        case GridLayout::Lines::Columns: return k;
        case GridLayout::Lines::Rows: return std::max(1, (n + k - 1) / k);
        case GridLayout::Lines::Fit: break;
    }
    const float step = g.cellSize.x + g.cellSpacing.x;
    if (width > 0 && step > 0) return std::max(1, static_cast<int>(std::floor((width + g.cellSpacing.x) / step)));
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))));
}

// Where along an axis a block of `used` units goes in `room` units: 0 start, 1 middle, 2 end.
inline float AlignOffset(int where, float room, float used) {
    const float spare = std::max(room - used, 0.0f);
    return where == 0 ? 0.0f : (where == 1 ? spare * 0.5f : spare);
}
inline int Column(ChildLayout::Align a) { return static_cast<int>(a) % 3; }
inline int Row(ChildLayout::Align a) { return static_cast<int>(a) / 3; }  // 0 top, 2 bottom

}  // namespace engine::ui::canvas_rules
