/*
 * Turns an element's virtual pointer callbacks into events that other code can subscribe to. The
 * constructor hands the base the hover, press, click and drag flags, and each override passes its
 * event straight on to one list.
 */
#pragma once

#include "engine/core/Event.h"
#include "engine/ui/UiReceiver.h"

namespace engine::ui {

// Pointer events of an element as event lists, for code that listens rather than derives.
class PointerEvents : public UiReceiver {
public:
    PointerEvents() : UiReceiver(Hover | Press | Click | Drag) {}
    // Names each list by hand, so a list added to the class must be added here too, or copies
    // would get a default-constructed one.
    PointerEvents(const PointerEvents& other)
        : UiReceiver(other), entered(other.entered), left(other.left), pressed(other.pressed), released(other.released),
          clicked(other.clicked), dragStarted(other.dragStarted), dragged(other.dragged), dragEnded(other.dragEnded) {}

    // Listeners receive the event as const, although the overrides get it mutable.
    Event<const PointerEvent&> entered, left, pressed, released, clicked, dragStarted, dragged, dragEnded;

protected:
    void OnPointerEntered(PointerEvent& e) override { entered.Invoke(e); }
    void OnPointerLeft(PointerEvent& e) override { left.Invoke(e); }
    void OnPointerPressed(PointerEvent& e) override { pressed.Invoke(e); }
    void OnPointerReleased(PointerEvent& e) override { released.Invoke(e); }
    void OnClicked(PointerEvent& e) override { clicked.Invoke(e); }
    void OnDragStarted(PointerEvent& e) override { dragStarted.Invoke(e); }
    void OnDragMoved(PointerEvent& e) override { dragged.Invoke(e); }
    void OnDragFinished(PointerEvent& e) override { dragEnded.Invoke(e); }
};

}  // namespace engine::ui
