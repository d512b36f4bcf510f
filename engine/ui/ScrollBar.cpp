/*
 * Turns presses, drags and arrow keys into a value from 0 to 1 and spans the handle's anchors over
 * the matching part of its parent. All three end in SetValue, which snaps the value, places the
 * handle and then notifies. A press also stores the grab point that later drags subtract.
 */
#include "engine/ui/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine::ui {

ScrollBar::ScrollBar(const ScrollBar& other)
    : Control(other), handle(other.handle), direction(other.direction), valueChanged(other.valueChanged),
      value_(other.value_), size_(other.size_),
      steps_(other.steps_) {}

float ScrollBar::Snap(float v) const {
    v = std::clamp(v, 0.0f, 1.0f);
    if (steps_ > 1) {
        const float n = static_cast<float>(steps_ - 1);
        // Five steps give n = 4, so 0.6 becomes round(2.4) / 4 = 0.5.
        v = std::round(v * n) / n;
    }
    return v;
}

void ScrollBar::SetValue(float v, bool notify) {
    if (!std::isfinite(v)) {
        Log::Warning("A scroll bar refused a value that is not a number", this);
        return;
    }
    v = Snap(v);
    const bool changed = v != value_;
    value_ = v;
    // Placed before the event goes out, so listeners find the handle's anchors already updated.
    Place();
    if (changed && notify) valueChanged.Invoke(value_);
}

void ScrollBar::SetSize(float s) {
    if (!std::isfinite(s)) {
        Log::Warning("A scroll bar refused a size that is not a number", this);
        return;
    }
    size_ = std::clamp(s, 0.0f, 1.0f);
    Place();
}

void ScrollBar::SetStepCount(int count) {
    if (count < 0) {
        Log::Warning("A scroll bar's step count below 0 was refused", this);
        return;
    }
    steps_ = count;
    // The current value may lie off the new grid; snapping it can fire valueChanged.
    SetValue(value_);
}

ScreenRect* ScrollBar::Track() const {
    ScreenRect* h = handle.Get();
    return h ? h->ParentRect() : nullptr;
}

void ScrollBar::Place() {
    ScreenRect* h = handle.Get();
    if (!h) return;
    // Value 0.5 and size 0.2 span 0.4 to 0.6; value 1 spans 0.8 to 1.
    const float start = value_ * (1.0f - size_);
    slide::Span(*h, direction, start, start + size_);
}

void ScrollBar::OnEnabled() {
    Control::OnEnabled();
    Place();
}

void ScrollBar::OnPointerPressed(PointerEvent& e) {
    Control::OnPointerPressed(e);
    if (!IsUsable()) return;
    ScreenRect* track = Track();
    if (!track) return;
    track->LayoutNow();
    const float t = slide::Fraction(*track, direction, e.position);
    const float length = size_;
    const float start = value_ * (1.0f - length);
    if (t >= start && t <= start + length) {
        grab_ = t - start;
        return;
    }
    // Beside the handle: one page towards the press; a drag from here holds the handle by its middle.
    grab_ = length * 0.5f;
    // At least one step, since a smaller page could snap back to the old value: with five steps,
    // 0.5 + 0.1 returns to 0.5.
    const float page = std::max(size_, StepSize());
    SetValue(value_ + (t < start ? -page : page));
}

void ScrollBar::DragTo(glm::vec2 p) {
    if (!IsUsable()) return;
    ScreenRect* track = Track();
    if (!track) return;
    const float length = size_;
    if (length >= 1.0f) return;  // the handle fills the bar: nowhere to go
    const float t = slide::Fraction(*track, direction, p);
    // Inverts Place: with size 0.2 and grab 0.1, t = 0.7 gives 0.6 / 0.8 = 0.75.
    SetValue((t - grab_) / (1.0f - length));
}

bool ScrollBar::OnMoveRequested(MoveDirection d) {
    const int step = slide::KeyStep(direction, d);
    if (step == 0 || !IsUsable()) return false;
    const float before = value_;
    SetValue(value_ + static_cast<float>(step) * StepSize());
    // At an end the key moves the selection on instead.
    return value_ != before;
}

}  // namespace engine::ui
