/*
 * Keeps a number within a range and shows it by placing the fill and the handle. Pointer, arrow
 * keys and range changes all end in SetValue, which limits the value, places the parts and then
 * tells the listeners. Pointer positions are first turned into a share of the track.
 */
#include "engine/ui/ValueSlider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine::ui {

// The grab offset is not copied, so the copy starts as if nobody held it.
ValueSlider::ValueSlider(const ValueSlider& other)
    : Control(other), fill(other.fill), handle(other.handle), direction(other.direction), valueChanged(other.valueChanged),
      min_(other.min_),
      max_(other.max_), value_(other.value_), whole_(other.whole_) {}

void ValueSlider::SetRange(float min, float max) {
    if (!std::isfinite(min) || !std::isfinite(max) || max < min) {
        Log::Warning("A slider refused a range whose maximum is below its minimum or not a number", this);
        return;
    }
    min_ = min;
    max_ = max;
    // Fits the old value into the new range, and listeners hear of it if it changes: 8 in 0..10
    // becomes 5 when the range shrinks to 0..5.
    SetValue(value_);
}

void ValueSlider::SetWholeNumbersOnly(bool on) {
    whole_ = on;
    SetValue(value_);
}

void ValueSlider::SetValue(float v, bool notify) {
    if (!std::isfinite(v)) {
        Log::Warning("A slider refused a value that is not a number", this);
        return;
    }
    v = std::clamp(v, min_, max_);
    // Rounding may leave the range, hence the second clamp to whole bounds: in 0.5..3.7, 3.6
    // rounds to 4 and comes back to 3.
    if (whole_) v = std::clamp(std::round(v), std::ceil(min_), std::max(std::floor(max_), std::ceil(min_)));
    const bool changed = v != value_;
    value_ = v;
    // Done even when the value is unchanged, because a new range moves the handle too. It precedes
    // the event, so listeners find the parts in place.
    Place();
    if (changed && notify) valueChanged.Invoke(value_);
}

// A range of zero length gives 0 instead of dividing by zero.
float ValueSlider::NormalisedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

void ValueSlider::SetNormalisedValue(float t, bool notify) {
    if (!std::isfinite(t)) {
        Log::Warning("A slider refused a value that is not a number", this);
        return;
    }
    SetValue(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f), notify);
}

void ValueSlider::Place() {
    const float t = NormalisedValue();
    if (ScreenRect* f = fill.Get()) slide::Span(*f, direction, 0.0f, t);
    if (ScreenRect* h = handle.Get()) slide::Span(*h, direction, t, t);
}

ScreenRect* ValueSlider::Track() const {
    if (ScreenRect* h = handle.Get()) return h->ParentRect();
    if (ScreenRect* f = fill.Get()) return f->ParentRect();
    return nullptr;
}

void ValueSlider::OnEnabled() {
    Control::OnEnabled();
    // The fill and handle are plain fields that can be assigned without a call to Place, so they
    // are positioned here.
    Place();
}

void ValueSlider::OnPointerPressed(PointerEvent& e) {
    Control::OnPointerPressed(e);
    grab_ = 0.0f;
    if (!IsUsable()) return;
    ScreenRect* track = Track();
    if (!track) return;
    track->LayoutNow();
    // Held by the handle, it keeps its place under the pointer; elsewhere it jumps there.
    if (ScreenRect* h = handle.Get(); h && h->screenRect().Contains(e.position)) {
        // With the handle at 0.50 and the press at 0.53, the grab is 0.03; dragging to 0.73 then
        // gives 0.70, with no jump.
        grab_ = slide::Fraction(*track, direction, e.position) - NormalisedValue();
        return;
    }
    SetNormalisedValue(slide::Fraction(*track, direction, e.position));
}

void ValueSlider::DragTo(glm::vec2 p) {
    if (!IsUsable()) return;
    if (ScreenRect* track = Track()) SetNormalisedValue(slide::Fraction(*track, direction, p) - grab_);
}

bool ValueSlider::OnMoveRequested(MoveDirection d) {
    const int step = slide::KeyStep(direction, d);
    if (step == 0 || !IsUsable()) return false;
    const float before = value_;
    SetValue(value_ + static_cast<float>(step) * StepSize());
    // False at the end of the range lets the event system move the selection instead.
    return value_ != before;
}

}  // namespace engine::ui
