/*
 * Turns a finger on the element into a held virtual button. While free, OnFrame looks for a finger
 * coming down; once held, it follows that finger alone until it lifts or the component is
 * disabled.
 */
#include "engine/ui/TouchButton.h"

#include "engine/core/SceneObject.h"
#include "engine/input/VirtualInput.h"
#include "engine/ui/TouchFingers.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

using input::VirtualInput;

void TouchButton::OnFirstFrame() {
    if (touchScreensOnly && !detail::TouchScreenHere()) sceneObject().Activate(false);
}

void TouchButton::OnFrame() {
    if (IsHeld()) {
        if (!detail::FingerStillDown(finger_)) LetGo();
        return;
    }
    auto* area = dynamic_cast<ScreenRect*>(&transform());
    if (!area) return;
    if (const std::optional<int32_t> finger = detail::FingerComingDown(area->screenRect())) Hold(*finger);
}

void TouchButton::OnDisabled() {
    // Without this a button hidden mid-press would stay pressed in the virtual input.
    if (IsHeld()) LetGo();
}

void TouchButton::Hold(int32_t finger) {
    finger_ = finger;
    VirtualInput::PressButton(buttonName);
    if (UiGraphic* picture = Find<UiGraphic>(); picture && heldTint.a > 0) {
        // Saved before tinting, so LetGo can restore it. The tint multiplies: red 0.4 under tint
        // 0.75 shows as 0.3.
        restColor_ = picture->color();
        const graphics::Color c = restColor_;
        picture->SetColor({c.r * heldTint.r, c.g * heldTint.g, c.b * heldTint.b, c.a * heldTint.a});
    }
}

void TouchButton::LetGo() {
    finger_ = kNobody;
    VirtualInput::ReleaseButton(buttonName);
    if (UiGraphic* picture = Find<UiGraphic>(); picture && heldTint.a > 0) picture->SetColor(restColor_);
}

}  // namespace engine::ui
