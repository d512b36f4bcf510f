#pragma once
// A numbered point on a stroke; `single_touch` marks a dot, tapped rather than passed.

#include <cstdint>

#include "engine/core/Component.h"

class TracingPoint : public engine::Component {
public:
    int32_t index = 0;
    bool single_touch = false;
};
