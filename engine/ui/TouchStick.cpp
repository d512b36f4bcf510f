/*
 * Turns a finger's distance from the element's centre into two virtual axes. OnFrame takes hold of
 * a finger, measures its push, sets the axes and moves the knob; letting go releases the axes and
 * sends the knob home.
 */
#include "engine/ui/TouchStick.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/input/VirtualInput.h"
#include "engine/ui/TouchFingers.h"

namespace engine::ui {

using input::VirtualInput;

void TouchStick::OnFirstFrame() {
    if (touchScreensOnly && !detail::TouchScreenHere()) sceneObject().Activate(false);
}

void TouchStick::OnFrame() {
    if (!IsHeld()) TakeHold();
    // Tested again because TakeHold may have just succeeded; the push then counts in this same
    // frame.
    if (!IsHeld()) return;
    auto* area = dynamic_cast<ScreenRect*>(&transform());
    const std::optional<glm::vec2> at = detail::FingerStillDown(finger_);
    if (!at || !area) {
        LetGo();
        return;
    }
    const PixelRect& rect = area->screenRect();
    const glm::vec2 centre = rect.min + rect.size * 0.5f;
    const float full = reach > 0 ? reach : std::min(rect.size.x, rect.size.y) * 0.5f;
    // With reach 0 on a 240 by 240 area, full is 120: a finger 60 right of centre gives 0.5, and
    // one 240 right gives 2, cut to 1 below.
    glm::vec2 push = full > 0 ? (*at - centre) / full : glm::vec2(0.0f);
    const float length = glm::length(push);
    if (length > 1) push /= length;  // a circle: a diagonal is no stronger than straight
    value_ = length < deadZone ? glm::vec2(0.0f) : push;
    VirtualInput::SetAxis(horizontalAxis, value_.x);
    VirtualInput::SetAxis(verticalAxis, value_.y);
    PlaceKnob();
}

void TouchStick::OnDisabled() {
    // Hidden or switched off mid-push: the character must not walk on by itself.
    if (IsHeld()) LetGo();
}

void TouchStick::TakeHold() {
    auto* area = dynamic_cast<ScreenRect*>(&transform());
    if (!area) return;
    if (const std::optional<int32_t> finger = detail::FingerComingDown(area->screenRect())) {
        finger_ = *finger;
        // Home is recorded once, before the stick first moves the knob, so later holds cannot take
        // a shifted place for it.
        if (knob && !knobHomeKnown_) {
            knobHome_ = knob->anchorOffset();
            knobHomeKnown_ = true;
        }
    }
}

void TouchStick::LetGo() {
    finger_ = kNobody;
    // Zeroed before PlaceKnob, which then puts the knob exactly at home.
    value_ = glm::vec2(0.0f);
    VirtualInput::ReleaseAxis(horizontalAxis);
    VirtualInput::ReleaseAxis(verticalAxis);
    PlaceKnob();
}

void TouchStick::PlaceKnob() {
    if (!knob || !knobHomeKnown_) return;
    auto* area = dynamic_cast<ScreenRect*>(&transform());
    const float full = reach > 0 ? reach
                       : area    ? std::min(area->size().x, area->size().y) * 0.5f
                                 : 0.0f;
    knob->SetAnchorOffset(knobHome_ + value_ * full);
}

}  // namespace engine::ui
