#pragma once

#include "engine/core/Event.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/Control.h"
#include "engine/ui/SlideDirection.h"

namespace engine::ui {

// A value between a minimum and a maximum, chosen by sliding a handle along a track. The
// fill spans its parent from the minimum's end up to the value; the handle sits at the value
// inside its parent (the handle area, which is also the track the pointer is read against).
// A press on the track moves the handle there, a drag moves it along, and the arrow keys
// along its axis move one step: 1 with whole numbers, else a tenth of the range.
class ValueSlider : public Control {
public:
    ValueSlider() : Control(Drag) {}
    ValueSlider(const ValueSlider& other);

    Ref<ScreenRect> fill;
    Ref<ScreenRect> handle;
    SlideDirection direction = SlideDirection::LeftToRight;
    Event<float> valueChanged;

    float minimum() const { return min_; }
    float maximum() const { return max_; }
    // A maximum below the minimum is refused, as is NaN; the value is clamped into the range.
    void SetRange(float min, float max);
    bool wholeNumbersOnly() const { return whole_; }
    void SetWholeNumbersOnly(bool on);

    float value() const { return value_; }
    // Clamped into the range (and rounded with whole numbers); NaN is refused.
    void SetValue(float value, bool notify = true);
    // 0 at the minimum, 1 at the maximum.
    float NormalisedValue() const;
    void SetNormalisedValue(float t, bool notify = true);
    float StepSize() const { return whole_ ? 1.0f : (max_ - min_) * 0.1f; }

protected:
    void OnEnabled() override;
    void OnPointerPressed(PointerEvent& e) override;
    void OnDragStarted(PointerEvent& e) override { DragTo(e.position); }
    void OnDragMoved(PointerEvent& e) override { DragTo(e.position); }
    bool OnMoveRequested(MoveDirection d) override;

private:
    void DragTo(glm::vec2 screenPoint);
    void Place();
    ScreenRect* Track() const;
    float min_ = 0.0f, max_ = 1.0f, value_ = 0.0f;
    bool whole_ = false;
    float grab_ = 0.0f;  // from the handle's centre to the press, as a share of the track
};

}  // namespace engine::ui
