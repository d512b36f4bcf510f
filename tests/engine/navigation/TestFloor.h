#pragma once
// The scenes the navigation tests walk on, built from boxes.

#include "engine/navigation/WalkGeometry.h"

namespace engine::navigation::test {

// A 20 m square floor around the origin with a wall across its middle: 8 m along x, from
// x = -4 to 4 at z = 0, 1 m thick and 2 m high. Going from z = -5 to z = 5 means going round it.
inline WalkGeometry FloorWithWall() {
    WalkGeometry g;
    g.AddBox({0, -0.25f, 0}, {20, 0.5f, 20}, kDefaultArea);
    g.AddBox({0, 1, 0}, {8, 2, 1}, kNotWalkable);
    return g;
}

// Open ground for walkers: 30 m by 10 m, long along x.
inline WalkGeometry Corridor(float width = 10.0f) {
    WalkGeometry g;
    g.AddBox({0, -0.25f, 0}, {30, 0.5f, width}, kDefaultArea);
    return g;
}

}  // namespace engine::navigation::test
