#pragma once
// One stroke of a letter: the tracing points it passes, in drawing order, and its rank among
// the letter's strokes.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"

class TracingPart : public engine::Component {
public:
    std::vector<int32_t> order;
    bool succeded = false;
    int32_t priority = 0;  // 1 is drawn first
};
