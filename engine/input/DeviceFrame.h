#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/Key.h"

namespace engine::input {

enum class Orientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown };

inline constexpr int kMouseButtonCount = 3;  // primary, secondary, middle

// A finger as the device sees it: the input layer works out phases and deltas.
struct RawTouch {
    std::int32_t id = 0;
    glm::vec2 position{0.0f};
    bool lifted = false;     // ended this frame
    bool cancelled = false;  // taken away by the system this frame
};

// What a device reports for one frame. Presses and releases are reported besides the held
// state, so that a key that went down and up between two frames is still seen once.
struct DeviceFrame {
    std::bitset<kKeyCount> held;
    std::bitset<kKeyCount> pressed;
    std::bitset<kKeyCount> released;
    std::string typed;  // UTF-8 text typed this frame, in order; '\b' is not used

    std::array<bool, kMouseButtonCount> mouseHeld{};
    std::array<bool, kMouseButtonCount> mousePressed{};
    std::array<bool, kMouseButtonCount> mouseReleased{};
    bool mousePresent = true;
    glm::vec2 mousePosition{0.0f};
    glm::vec2 wheel{0.0f};  // notches this frame; +y scrolls up (content moves down)

    std::vector<RawTouch> touches;

    glm::ivec2 screenSize{1280, 720};
    float dpi = 96.0f;
    Orientation orientation = Orientation::LandscapeLeft;
};

// Where input comes from: the desktop window, a phone's screen, or a script in tests.
class InputDevice {
public:
    virtual ~InputDevice() = default;
    // Fills `frame` (reset to defaults by the caller) with this frame's input.
    virtual void Read(DeviceFrame& frame) = 0;
};

}  // namespace engine::input
