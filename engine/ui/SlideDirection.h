#pragma once

#include <glm/glm.hpp>

#include "engine/ui/ScreenRect.h"
#include "engine/ui/UiReceiver.h"

namespace engine::ui {

// Which way a bar or slider grows: the end its value 0 sits at, and its axis.
enum class SlideDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

namespace slide {
inline int Axis(SlideDirection d) { return d == SlideDirection::LeftToRight || d == SlideDirection::RightToLeft ? 0 : 1; }
inline bool Reversed(SlideDirection d) { return d == SlideDirection::RightToLeft || d == SlideDirection::TopToBottom; }
// Where a screen point lies along the track: 0 at the value-0 end, 1 at the other; not clamped.
inline float Fraction(const ScreenRect& track, SlideDirection d, glm::vec2 screenPoint) {
    const int axis = Axis(d);
    const PixelRect r = track.screenRect();
    if (r.size[axis] <= 0.0f) return 0.0f;
    const float t = (screenPoint[axis] - r.min[axis]) / r.size[axis];
    return Reversed(d) ? 1.0f - t : t;
}
// Sets the anchors of a part along the axis to span [from, to] of its parent, from the
// value-0 end; across the axis it fills the parent.
inline void Span(ScreenRect& part, SlideDirection d, float from, float to) {
    const int axis = Axis(d);
    glm::vec2 lo(0.0f), hi(1.0f);
    lo[axis] = Reversed(d) ? 1.0f - to : from;
    hi[axis] = Reversed(d) ? 1.0f - from : to;
    if (part.anchorLow() != lo || part.anchorHigh() != hi) part.SetAnchors(lo, hi);
}
// The move an arrow key asks for along this direction: +1, -1, or 0 across the axis.
inline int KeyStep(SlideDirection d, MoveDirection m) {
    const bool horizontalKey = m == MoveDirection::Left || m == MoveDirection::Right;
    if (horizontalKey != (Axis(d) == 0)) return 0;
    const int towardsHigh = (m == MoveDirection::Right || m == MoveDirection::Up) ? 1 : -1;
    return Reversed(d) ? -towardsHigh : towardsHigh;
}
}  // namespace slide

}  // namespace engine::ui
