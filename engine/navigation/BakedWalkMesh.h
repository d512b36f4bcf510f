#pragma once

#include <cstdint>
#include <vector>

#include "engine/navigation/BakeSettings.h"

namespace engine::navigation {

// A baked walk mesh as it is stored: the settings it was baked with and the polygon data
// Detour reads (one tile covering the whole scene, in this machine's byte order).
struct BakedWalkMesh {
    BakeSettings settings;
    std::vector<uint8_t> tile;
};

}  // namespace engine::navigation
