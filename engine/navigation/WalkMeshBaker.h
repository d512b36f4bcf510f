#pragma once
// Baking: static triangles in, walkable polygons out (Recast's voxel pipeline, one tile).

#include "engine/core/Result.h"
#include "engine/navigation/BakeSettings.h"
#include "engine/navigation/BakedWalkMesh.h"
#include "engine/navigation/WalkGeometry.h"

namespace engine::navigation {

class WalkMeshBaker {
public:
    // Fails with the reason on bad input (no triangles, indices out of range, positions that
    // are not finite, settings out of range, a scene too large for its cell size) and when
    // nothing in the geometry is walkable.
    static Result<BakedWalkMesh> Bake(const WalkGeometry& geometry, const BakeSettings& settings = {});
};

}  // namespace engine::navigation
