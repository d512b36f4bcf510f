#pragma once

#include <string>
#include <string_view>

namespace engine::input {

// The layer that on-screen controls feed (a touch joystick, a jump button): named axes and
// buttons set here are read through Input like the device's own. A virtual axis, once set,
// stands for the device's axis of that name until it is released.
class VirtualInput {
public:
    static void SetAxis(std::string_view name, float value);  // clamped to -1..1
    static void ReleaseAxis(std::string_view name);
    static bool HasAxis(std::string_view name);
    static float Axis(std::string_view name);                 // 0 when not set

    static void PressButton(std::string_view name);
    static void ReleaseButton(std::string_view name);
    static bool ButtonHeld(std::string_view name);

    static void Clear();

private:
    friend class Input;
    // Frame edges of virtual buttons, decided with the device's in the input phase.
    static void EndFrame();
    static bool ButtonPressedThisFrame(std::string_view name);
    static bool ButtonReleasedThisFrame(std::string_view name);
};

}  // namespace engine::input
