/*
 * Reads touches and the mouse as one kind of finger, named by an id that the caller keeps from
 * FingerComingDown and passes to FingerStillDown.
 */
#include "engine/ui/TouchFingers.h"

#include "engine/core/Platform.h"
#include "engine/input/Input.h"

namespace engine::ui::detail {

using input::Input;
using input::TouchPoint;

std::optional<int32_t> FingerComingDown(const PixelRect& area) {
    // Tests for the Began phase, so a finger that slides in from outside does not take hold.
    for (const TouchPoint& t : Input::Touches())
        if (t.phase == TouchPoint::Phase::Began && area.Contains(t.position)) return t.id;
    // Phones report a finger as a mouse too; the mouse counts only where no finger is down.
    if (Input::Touches().empty() && Input::MousePressed(0) && area.Contains(Input::MousePosition())) return kTouchMouse;
    return std::nullopt;
}

std::optional<glm::vec2> FingerStillDown(int32_t finger) {
    if (finger == kTouchMouse) {
        if (!Input::MouseHeld(0)) return std::nullopt;
        return Input::MousePosition();
    }
    const TouchPoint* t = Input::FindTouch(finger);
    // An ended touch can still be listed, so its phase is checked too.
    if (!t || t->phase == TouchPoint::Phase::Ended || t->phase == TouchPoint::Phase::Cancelled) return std::nullopt;
    return t->position;
}

bool TouchScreenHere() { return Platform::IsMobile(); }

}  // namespace engine::ui::detail
