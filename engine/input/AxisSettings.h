#pragma once

#include <string>
#include <vector>

#include "engine/input/Key.h"

namespace engine::input {

// A named axis such as "Horizontal": keys push it towards -1 or +1 at `sensitivity` units
// per second and `gravity` pulls it back to 0 when they are let go; pointer and wheel
// sources give their motion times `sensitivity`. Values inside `deadZone` read as 0.
struct AxisSettings {
    enum class Source { Keys, PointerX, PointerY, WheelX, WheelY };

    std::string name;
    Source source = Source::Keys;
    std::vector<Key> positive;
    std::vector<Key> negative;
    float sensitivity = 3.0f;
    float gravity = 3.0f;
    float deadZone = 0.001f;
    bool snap = true;     // pressing the opposite way jumps through 0 at once
    bool invert = false;
};

// A named button such as "Jump" or "Submit": held while any of its keys is held.
struct ButtonSettings {
    std::string name;
    std::vector<Key> keys;
};

}  // namespace engine::input
