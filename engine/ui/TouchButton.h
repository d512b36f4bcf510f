#pragma once
// An on-screen button for touch screens that holds a named button of the virtual input layer
// ("Jump", "Crouch") while a finger that came down on it stays down, so Input::ButtonPressed,
// ButtonHeld and ButtonReleased see it as they see a key. It follows one finger of its own,
// beside any other control's (see TouchStick); the mouse works the same when no finger is
// down. With `touchScreensOnly` (the default) it switches its object off on platforms without
// a touch screen.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/graphics/Color.h"

namespace engine::ui {

class TouchButton : public Component {
public:
    std::string buttonName = "Jump";
    bool touchScreensOnly = true;
    // The tint of the object's picture while held (its own colour otherwise); fully
    // transparent leaves the picture alone.
    graphics::Color heldTint{0.75f, 0.75f, 0.75f, 1.0f};

    bool IsHeld() const { return finger_ != kNobody; }

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDisabled() override;

private:
    static constexpr int32_t kNobody = INT32_MIN;
    static constexpr int32_t kMouse = -1;

    void Hold(int32_t finger);
    void LetGo();

    int32_t finger_ = kNobody;
    graphics::Color restColor_{1, 1, 1, 1};
};
ENGINE_COMPONENT(TouchButton, buttonName, touchScreensOnly);

}  // namespace engine::ui
