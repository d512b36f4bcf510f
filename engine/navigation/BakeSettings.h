#pragma once
// What a walk mesh is baked for: the size of the walkers that use it and how finely the
// scene is sampled. A mesh serves walkers up to the radius and height it was baked with.

#include <cstdint>

namespace engine::navigation {

// Areas tell surfaces apart (floor, grass, stairs...): each walkable triangle carries one,
// routes weigh them by their cost and walkers may be kept to some of them. Area 0 is solid
// but never walked on (a wall's top, a shelf); walkable areas are 1 to kMaxArea.
using Area = uint8_t;
inline constexpr Area kNotWalkable = 0;
inline constexpr Area kDefaultArea = 1;
inline constexpr Area kMaxArea = 16;
// A set of areas: bit (area - 1).
using AreaMask = uint16_t;
inline constexpr AreaMask kAllAreas = 0xFFFF;
constexpr AreaMask MaskOf(Area area) { return area >= 1 && area <= kMaxArea ? AreaMask(1u << (area - 1)) : AreaMask(0); }

struct BakeSettings {
    float walkerRadius = 0.3f;   // metres kept clear of walls
    float walkerHeight = 1.8f;   // clearance needed under ceilings and shelves
    float stepHeight = 0.4f;     // ledges up to this high are stepped over (stairs)
    float maxSlope = 45.0f;      // degrees; steeper triangles are not walked on
    float cellSize = 0.15f;      // horizontal sampling step; smaller follows walls closer, bakes slower
    float cellHeight = 0.1f;     // vertical sampling step
    float maxEdgeLength = 12.0f; // metres; longer mesh edges are split
    float minIslandArea = 1.0f;  // square metres; smaller separate patches are dropped
    float detailSpacing = 6.0f;  // cells between height samples of the detail surface
};

}  // namespace engine::navigation
