/*
 * Bakes a triangle soup into a Detour tile with Recast. The settings and geometry are checked
 * first, because Recast works on raw pointers and int counts. The triangles then become voxels,
 * walkable cells, regions, outlines, polygons and a detail surface, each stage built from earlier
 * ones, so their order is fixed. The packed tile is returned together with the settings it was
 * made with, and a failed stage ends the bake with a message.
 */
#include "engine/navigation/WalkMeshBaker.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DetourAlloc.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshBuilder.h"
#include "Recast.h"

namespace engine::navigation {

namespace {

// Recast's objects have to go back through Recast's own free functions. These deleters let
// unique_ptr do that on each early return of Bake.
struct FreeHeightfield {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct FreeCompact {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct FreeContours {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct FreePolys {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct FreeDetail {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Beyond this many cells on a side the voxel grid alone would take hundreds of megabytes;
// a scene that large wants a coarser cell size.
constexpr int kMaxCellsPerSide = 4096;

// Reports the first setting that is out of range. Bake divides by the cell sizes and rounds the
// results to int, so zero, NaN and infinity have to be stopped here.
Status CheckSettings(const BakeSettings& s) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (!std::isfinite(s.walkerRadius) || s.walkerRadius < 0.0f) return Fail("walker radius must be 0 or more");
    if (!positive(s.walkerHeight)) return Fail("walker height must be above 0");
    if (!std::isfinite(s.stepHeight) || s.stepHeight < 0.0f) return Fail("step height must be 0 or more");
    if (!std::isfinite(s.maxSlope) || s.maxSlope < 0.0f || s.maxSlope >= 90.0f)
        return Fail("the steepest slope must be from 0 up to (not including) 90 degrees");
    if (!positive(s.cellSize) || !positive(s.cellHeight)) return Fail("cell size and cell height must be above 0");
    if (!positive(s.maxEdgeLength)) return Fail("the longest edge must be above 0");
    if (!std::isfinite(s.minIslandArea) || s.minIslandArea < 0.0f) return Fail("the smallest island must be 0 or more");
    if (!positive(s.detailSpacing)) return Fail("detail spacing must be above 0");
    return Ok();
}

}  // namespace

Result<BakedWalkMesh> WalkMeshBaker::Bake(const WalkGeometry& geometry, const BakeSettings& settings) {
    if (Status ok = CheckSettings(settings); !ok) return ok.failure();
    const std::vector<glm::vec3>& positions = geometry.positions();
    const std::size_t triangleCount = geometry.TriangleCount();
    if (geometry.HasLooseIndices()) return Fail("the geometry was given a count of indices that is not a multiple of 3");
    if (triangleCount == 0 || positions.empty()) return Fail("nothing to bake: the geometry has no triangles");
    // Recast takes int counts and steps through three numbers per vertex and per triangle, so
    // three times each count has to fit an int.
    if (positions.size() > static_cast<std::size_t>(INT32_MAX / 3) || triangleCount > static_cast<std::size_t>(INT32_MAX / 3))
        return Fail("the geometry is too large to bake");
    for (const glm::vec3& p : positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return Fail("the geometry has a position that is not a finite number");
    for (const WalkGeometry::Solid& s : geometry.solids())
        for (const glm::vec2& c : s.outline)
            if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(s.bottom) || !std::isfinite(s.top))
                return Fail("the geometry has a solid whose outline is not finite numbers");
    std::vector<int> triangles(geometry.indices().size());
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const uint32_t index = geometry.indices()[i];
        // Tested before the cast to int and before Recast reads positions by these indices. Entry
        // 7 of the list belongs to triangle 7 / 3 = 2.
        if (index >= positions.size())
            return Fail("triangle " + std::to_string(i / 3) + " points past the positions (index " +
                        std::to_string(index) + ")");
        triangles[i] = static_cast<int>(index);
    }
    std::vector<unsigned char> areas(triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const Area a = geometry.areas()[t];
        if (a > kMaxArea) return Fail("triangle " + std::to_string(t) + " has area " + std::to_string(a) +
                                      "; areas go from 0 to " + std::to_string(kMaxArea));
        areas[t] = a;
    }

    // Reads the vectors as one run of floats x, y, z, which relies on glm::vec3 being three floats
    // without padding.
    const float* verts = &positions[0].x;
    const int nv = static_cast<int>(positions.size());
    const int nt = static_cast<int>(triangleCount);

    rcConfig cfg{};
    cfg.cs = settings.cellSize;
    cfg.ch = settings.cellHeight;
    cfg.walkableSlopeAngle = settings.maxSlope;
    // The rounding favours clearance: height and radius go up, the step goes down. With cells of
    // 0.25, a height of 1.8 gives 8 cells, a step of 0.4 gives 1 and a radius of 0.3 gives 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(settings.walkerHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.stepHeight / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.walkerRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(settings.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region sizes are counted in cells: an area of 2 with cells of 0.25 is 2 / 0.0625 = 32 cells.
    cfg.minRegionArea = static_cast<int>(settings.minIslandArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    // Spacing is given in cells and turned into world units: 6 cells of 0.25 make 1.5. Below 0.9
    // it becomes 0, which turns Recast's height sampling off.
    cfg.detailSampleDist = settings.detailSpacing < 0.9f ? 0.0f : cfg.cs * settings.detailSpacing;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    // Worked out in floats before the grid size is cast to int, so an enormous span is refused
    // here instead of overflowing. A span of 4095 cells passes and 4096 does not.
    const float spanX = (cfg.bmax[0] - cfg.bmin[0]) / cfg.cs, spanZ = (cfg.bmax[2] - cfg.bmin[2]) / cfg.cs;
    if (spanX + 1 > kMaxCellsPerSide || spanZ + 1 > kMaxCellsPerSide)
        return Fail("the geometry spans more than " + std::to_string(kMaxCellsPerSide) +
                    " cells on a side; bake it with a larger cell size");
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    rcContext ctx(false);
    std::unique_ptr<rcHeightfield, FreeHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return Fail("out of memory for the voxel grid");
    // Triangles steeper than the slope become solid but unwalkable, like area-0 ones.
    rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, triangles.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nv, triangles.data(), areas.data(), nt, *solid, cfg.walkableClimb))
        return Fail("the triangles could not be turned into voxels");
    // The order matters: the first filter makes low obstacles within a step walkable again and
    // would undo the other two if it ran later. Those then remove ledges and places without
    // headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, FreeCompact> compact(rcAllocCompactHeightfield());
    if (!compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact))
        return Fail("out of memory for the walkable cells");
    // The later stages read only the compact cells, so the voxel grid's memory is released early.
    solid.reset();
    // Inside a solid nothing stands; its top stays walkable (the cell holding it is left alone).
    for (const WalkGeometry::Solid& s : geometry.solids()) {
        std::vector<float> outline;
        for (const glm::vec2& c : s.outline) outline.insert(outline.end(), {c.x, s.bottom, c.y});
        // With cells 0.25 high, a solid from 0 to 1 is marked from -0.25 to 0.625, so a surface at
        // 1 keeps its area. Marking comes before the erosion below, which therefore keeps the
        // walker's radius clear of solids too.
        rcMarkConvexPolyArea(&ctx, outline.data(), static_cast<int>(s.outline.size()), s.bottom - cfg.ch,
                             s.top - 1.5f * cfg.ch, RC_NULL_AREA, *compact);
    }
    // Pulls the walkable cells back from walls and edges by the radius, so that a route can treat
    // the walker's centre as a point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *compact)) return Fail("out of memory keeping walls clear");
    // Watershed regions give the best polygons for open rooms; the scenes are baked offline.
    if (!rcBuildDistanceField(&ctx, *compact) ||
        !rcBuildRegions(&ctx, *compact, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return Fail("out of memory splitting the walkable cells into regions");

    std::unique_ptr<rcContourSet, FreeContours> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return Fail("the outlines of the walkable regions could not be traced");
    std::unique_ptr<rcPolyMesh, FreePolys> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys))
        return Fail("the walkable polygons could not be built (too many vertices? bake with a larger cell size)");
    // Slope, headroom and erosion can together leave nothing. Caught here, it gets a message of
    // its own instead of failing in the packing.
    if (polys->npolys == 0) return Fail("nothing in the geometry is walkable for a walker of this size");
    std::unique_ptr<rcPolyMeshDetail, FreeDetail> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *polys, *compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
        return Fail("the detail surface could not be built");

    // Detour's filter lets a polygon through only when its flags share a bit with the areas asked
    // for. Without this step the flags would stay 0 and searches would find nothing.
    for (int i = 0; i < polys->npolys; ++i) polys->flags[i] = MaskOf(polys->areas[i]);

    // The parameters only point into `polys` and `detail`, so both must live until
    // dtCreateNavMeshData returns.
    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // These three are in world units, unlike the cell counts in cfg.
    params.walkableHeight = settings.walkerHeight;
    params.walkableRadius = settings.walkerRadius;
    params.walkableClimb = settings.stepHeight;
    // Polygon vertices are stored as whole cells counted from these bounds, so the bounds and cell
    // sizes must be the ones the polygons were built with.
    std::memcpy(params.bmin, polys->bmin, sizeof params.bmin);
    std::memcpy(params.bmax, polys->bmax, sizeof params.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return Fail("the polygons could not be packed (more than 65535 vertices? bake with a larger cell size)");
    // The bytes are copied into the result before Detour's own buffer is given back through
    // dtFree.
    BakedWalkMesh baked{settings, std::vector<uint8_t>(data, data + size)};
    dtFree(data);
    return baked;
}

}  // namespace engine::navigation
