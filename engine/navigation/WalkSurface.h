#pragma once
// Marks a scene object's static geometry (and, unless told otherwise, its children's) as
// taking part in baking its scene's walk mesh, with the area its surfaces get. Area 0
// (kNotWalkable) makes the geometry block without being walked on: walls, furniture.
// What the geometry is comes from the modules that own it, through SceneGeometry.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/navigation/BakeSettings.h"

namespace engine::navigation {

class WalkSurface : public Component {
public:
    int32_t area = kDefaultArea;  // 0 to kMaxArea
    bool includeChildren = true;

    // The area `area` stands for, or none when it is out of range (the surface is then left out).
    bool ValidArea() const { return area >= 0 && area <= kMaxArea; }
};

ENGINE_COMPONENT(WalkSurface, area, includeChildren);

}  // namespace engine::navigation
