#pragma once
// An on-screen stick for touch screens: a finger that comes down inside the element's
// rectangle takes hold of it, and while it stays down its offset from the rectangle's
// centre (full at `reach` pixels, held inside a circle) is written to two named axes of the
// virtual input layer, which Input::Axis then reads instead of the keys. When the finger
// lifts the axes are released, and the keys speak again.
//
// Each stick follows one finger of its own, so a child can steer with one thumb and press
// the jump button with the other (the event system follows one pointer only; these read the
// touches themselves). The mouse works the same when no finger is down.
//
// With `touchScreensOnly` (the default) it switches its object off on platforms without a
// touch screen.

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/ScreenRect.h"

namespace engine::ui {

class TouchStick : public Component {
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    Ref<ScreenRect> knob;        // shown under the finger, within reach of its place at rest
    float reach = 0;             // pixels for a full push; zero or less: half the smaller side
    float deadZone = 0.1f;       // pushes shorter than this share of the reach count as none
    bool touchScreensOnly = true;

    // -1..1 on each axis, at most 1 long; zero while nobody holds it.
    glm::vec2 Value() const { return value_; }
    bool IsHeld() const { return finger_ != kNobody; }

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDisabled() override;

private:
    static constexpr int32_t kNobody = INT32_MIN;
    static constexpr int32_t kMouse = -1;

    void TakeHold();
    void LetGo();
    void PlaceKnob();

    int32_t finger_ = kNobody;
    glm::vec2 value_{0.0f};
    glm::vec2 knobHome_{0.0f};
    bool knobHomeKnown_ = false;
};
ENGINE_COMPONENT(TouchStick, horizontalAxis, verticalAxis, knob, reach, deadZone, touchScreensOnly);

}  // namespace engine::ui
