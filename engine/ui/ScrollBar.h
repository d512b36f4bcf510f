#pragma once

#include "engine/core/Event.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/Control.h"
#include "engine/ui/SlideDirection.h"

namespace engine::ui {

// A bar whose handle slides along it. `value` (0..1) is the handle's place, `size` (0..1) its
// length as a share of the bar; with a step count above 1 the value snaps to that many evenly
// spaced places (0 or 1: it moves continuously). The handle is placed by its anchors inside
// its parent (the sliding area); its offsets are left as authored. Dragging the handle moves
// it, a press on the bar beside the handle moves one page (`size`) towards the press, and the
// arrow keys along its axis move one step (a tenth when continuous).
class ScrollBar : public Control {
public:
    ScrollBar() : Control(Drag) {}
    ScrollBar(const ScrollBar& other);

    Ref<ScreenRect> handle;
    SlideDirection direction = SlideDirection::BottomToTop;
    Event<float> valueChanged;

    float value() const { return value_; }
    // Clamped to 0..1 and snapped to the steps; NaN is refused.
    void SetValue(float value, bool notify = true);
    float size() const { return size_; }
    void SetSize(float size);         // clamped to 0..1
    int stepCount() const { return steps_; }
    void SetStepCount(int count);     // below 0 is refused
    // One step of the value: 1 / (stepCount - 1), or 0.1 when continuous.
    float StepSize() const { return steps_ > 1 ? 1.0f / static_cast<float>(steps_ - 1) : 0.1f; }

protected:
    void OnEnabled() override;
    void OnPointerPressed(PointerEvent& e) override;
    void OnDragStarted(PointerEvent& e) override { DragTo(e.position); }
    void OnDragMoved(PointerEvent& e) override { DragTo(e.position); }
    bool OnMoveRequested(MoveDirection d) override;

private:
    void DragTo(glm::vec2 screenPoint);
    float Snap(float v) const;
    void Place();
    ScreenRect* Track() const;
    float value_ = 0.0f, size_ = 0.2f;
    int steps_ = 0;
    float grab_ = 0.0f;  // where on the handle the press went, as a share of the track
};

}  // namespace engine::ui
