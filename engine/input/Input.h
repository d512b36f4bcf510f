#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/input/AxisSettings.h"
#include "engine/input/DeviceFrame.h"
#include "engine/input/Key.h"
#include "engine/input/TouchPoint.h"

namespace engine::input {

// What the player does this frame, read once per frame in the input phase from the
// current device. "Pressed" and "released" hold for exactly the frame they happened in.
class Input {
public:
    // Reads this device from now on (null: no device, nothing is held). The first call
    // hooks the input layer into the frame loop.
    static void UseDevice(std::shared_ptr<InputDevice> device);
    static InputDevice* Device();
    // Reads the device now; the frame loop calls it in the input phase.
    static void ReadDevice();

    // Keys
    static bool Pressed(Key key);
    static bool Held(Key key);
    static bool Released(Key key);
    static bool AnyPressed();
    static bool AnyHeld();
    static const std::string& TypedText();
    static bool ShiftHeld() { return Held(Key::LeftShift) || Held(Key::RightShift); }
    static bool ControlHeld() { return Held(Key::LeftControl) || Held(Key::RightControl); }

    // Mouse: 0 primary, 1 secondary, 2 middle
    static bool MousePressed(int button = 0);
    static bool MouseHeld(int button = 0);
    static bool MouseReleased(int button = 0);
    static bool MousePresent();
    static glm::vec2 MousePosition();     // screen pixels, origin bottom-left
    static glm::vec2 MouseDelta();
    static glm::vec2 Wheel();

    // Touches, in the order the fingers came down
    static std::span<const TouchPoint> Touches();
    static int TouchCount();
    static const TouchPoint* FindTouch(int id);

    // Named axes and buttons (the virtual layer first)
    static void DefineAxis(AxisSettings settings);
    static void DefineButton(ButtonSettings settings);
    static float Axis(std::string_view name);      // smoothed, -1..1 for key axes
    static float AxisRaw(std::string_view name);   // -1, 0 or +1 for key axes
    static bool ButtonHeld(std::string_view name);
    static bool ButtonPressed(std::string_view name);
    static bool ButtonReleased(std::string_view name);

    // The screen
    static glm::ivec2 ScreenSize();
    static float Dpi();
    static Orientation DeviceOrientation();

    // Forgets device, definitions and state (the stock axes come back).
    static void Reset();
};

}  // namespace engine::input
