/*
 * Turns baked tile bytes into a Detour mesh and answers nearest-point, route, corner, length and
 * ray queries on it. Load checks the bytes, gives Detour a copy, then sets up one search object
 * and one filter that the const queries share and modify, so two queries on the same mesh must not
 * run at once. Routes and rays first go through Snap, which moves a point onto a polygon.
 * PlanRoute yields polygons, and Corners pulls a path through them. NearestPoint runs its own
 * growing box search instead of Snap.
 */
#include "engine/navigation/WalkMesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "DetourAlloc.h"
#include "DetourCommon.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshQuery.h"
#include "engine/core/Scene.h"
#include "engine/navigation/SceneWalking.h"
#include "engine/navigation/WalkMeshBaker.h"
#include "engine/navigation/WalkMeshFile.h"

namespace engine::navigation {

namespace {

// Searches keep this many polygons open at once; enough for a route across a school floor.
constexpr int kSearchNodes = 4096;
// Sizes the polygon buffers of PlanRoute and CastAlongSurface. A goal that lies beyond this many
// polygons gives a Partial route.
constexpr int kMaxRoutePolygons = 1024;
// Sizes the stack buffers of Corners and LengthAlong, three floats a corner. When a path has more
// corners, Detour still reports success and fills in just the first 512.
constexpr int kMaxCorners = 512;

// Rounds up to a multiple of 4, as Detour does for each section of a tile: 5 becomes 8, and 8
// stays 8.
constexpr std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// Detour trusts the counts in a tile's header and the indices in its polygons. A file can
// pass its checksum and still have been made by something else, so everything Detour will
// index by is checked against the size of the data first.
Status CheckTile(const std::vector<uint8_t>& tile) {
    if (tile.size() < sizeof(dtMeshHeader)) return Fail("the mesh data is too short to hold its header");
    // Detour reads the header in place through a pointer, while this function copies the
    // structures out with memcpy before reading them.
    if (reinterpret_cast<uintptr_t>(tile.data()) % alignof(dtMeshHeader) != 0) return Fail("the mesh data is misaligned");
    dtMeshHeader header;
    std::memcpy(&header, tile.data(), sizeof header);
    if (header.magic != DT_NAVMESH_MAGIC) return Fail("the mesh data is not walk mesh polygons (or has another byte order)");
    if (header.version != DT_NAVMESH_VERSION)
        return Fail("the mesh data has polygon format " + std::to_string(header.version) + ", this build reads " +
                    std::to_string(DT_NAVMESH_VERSION));
    // The counts are tested before they are used in arithmetic. The cap of 16,777,216 also keeps
    // products such as 4 * detailTriCount within an int.
    const int counts[] = {header.polyCount,       header.vertCount,      header.maxLinkCount, header.detailMeshCount,
                          header.detailVertCount, header.detailTriCount, header.bvNodeCount,  header.offMeshConCount};
    for (int c : counts)
        if (c < 0 || c > (1 << 24)) return Fail("the mesh data has an impossible count in its header");
    // Polygons store their corners as 16-bit indices, hence the vertex limit. Each polygon needs
    // its own detail mesh because both arrays are read with the same index below.
    if (header.polyCount == 0 || header.maxLinkCount == 0 || header.detailMeshCount != header.polyCount ||
        header.vertCount > 0xFFFF || header.offMeshBase < 0 || header.offMeshBase > header.polyCount)
        return Fail("the mesh data's header does not add up");
    const float numbers[] = {header.bmin[0], header.bmin[1], header.bmin[2], header.bmax[0],         header.bmax[1],
                             header.bmax[2], header.walkableHeight, header.walkableRadius, header.walkableClimb,
                             header.bvQuantFactor};
    for (float v : numbers)
        if (!std::isfinite(v)) return Fail("the mesh data's header holds a number that is not finite");
    if (!(header.bmax[0] > header.bmin[0]) || !(header.bmax[2] > header.bmin[2]))
        return Fail("the mesh data's bounds are empty");
    // The sections are summed in the order Detour lays them out: header, vertices, polygons,
    // links, detail meshes, detail vertices, detail triangles, search tree, off-mesh links. The
    // pointer steps below must follow the same order and rounding. Data longer than the sum is
    // accepted.
    const std::size_t need = Align4(sizeof(dtMeshHeader)) + Align4(sizeof(float) * 3 * header.vertCount) +
                             Align4(sizeof(dtPoly) * header.polyCount) + Align4(sizeof(dtLink) * header.maxLinkCount) +
                             Align4(sizeof(dtPolyDetail) * header.detailMeshCount) +
                             Align4(sizeof(float) * 3 * header.detailVertCount) + Align4(4 * header.detailTriCount) +
                             Align4(sizeof(dtBVNode) * header.bvNodeCount) +
                             Align4(sizeof(dtOffMeshConnection) * header.offMeshConCount);
    if (need > tile.size()) return Fail("the mesh data is shorter than its header says");

    const uint8_t* at = tile.data() + Align4(sizeof(dtMeshHeader)) + Align4(sizeof(float) * 3 * header.vertCount);
    std::vector<dtPoly> polys(header.polyCount);
    std::memcpy(polys.data(), at, sizeof(dtPoly) * polys.size());
    at += Align4(sizeof(dtPoly) * header.polyCount) + Align4(sizeof(dtLink) * header.maxLinkCount);
    std::vector<dtPolyDetail> details(header.detailMeshCount);
    std::memcpy(details.data(), at, sizeof(dtPolyDetail) * details.size());
    at += Align4(sizeof(dtPolyDetail) * header.detailMeshCount) + Align4(sizeof(float) * 3 * header.detailVertCount);
    const uint8_t* tris = at;
    at += Align4(4 * header.detailTriCount);
    for (int i = 0; i < header.bvNodeCount; ++i) {
        dtBVNode node;
        std::memcpy(&node, at + i * sizeof(dtBVNode), sizeof node);
        // In Detour's tree a leaf holds a polygon index, while an inner node holds a negative
        // offset, so inner nodes pass this test.
        if (node.i >= header.polyCount) return Fail("the mesh data's search tree points past its polygons");
    }
    at += Align4(sizeof(dtBVNode) * header.bvNodeCount);
    for (int i = 0; i < header.offMeshConCount; ++i) {
        dtOffMeshConnection link;
        std::memcpy(&link, at + i * sizeof(dtOffMeshConnection), sizeof link);
        if (link.poly >= header.polyCount) return Fail("the mesh data has a link past its polygons");
    }
    for (int i = 0; i < header.polyCount; ++i) {
        const dtPoly& p = polys[i];
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON) return Fail("the mesh data has a broken polygon");
        for (int k = 0; k < p.vertCount; ++k) {
            if (p.verts[k] >= header.vertCount) return Fail("the mesh data has a polygon corner out of range");
            const unsigned nei = p.neis[k];
            // A neighbour is stored as its index plus one, with 0 for none, and DT_EXT_LINK marks
            // a border to another tile. With 10 polygons, 10 means polygon 9 and is fine, while 11
            // is refused.
            if (nei != 0 && !(nei & DT_EXT_LINK) && nei > static_cast<unsigned>(header.polyCount))
                return Fail("the mesh data has a polygon neighbour out of range");
        }
        const dtPolyDetail& d = details[i];
        // Widened to 64 bits because the bases are unsigned 32-bit numbers: a base of
        // 4,294,967,295 plus a count of 1 would otherwise wrap to 0 and pass.
        if (static_cast<int64_t>(d.vertBase) + d.vertCount > header.detailVertCount ||
            static_cast<int64_t>(d.triBase) + d.triCount > header.detailTriCount)
            return Fail("the mesh data has a detail surface out of range");
        for (unsigned t = 0; t < d.triCount; ++t)
            for (int k = 0; k < 3; ++k) {
                // Detail triangles take 4 bytes each, three corners and a flag byte. Corner
                // numbers below the polygon's own count mean its corners, and the rest mean its
                // extra detail vertices: 4 corners and 2 extras allow 0 to 5.
                const unsigned v = tris[(d.triBase + t) * 4 + k];
                if (v >= p.vertCount + static_cast<unsigned>(d.vertCount))
                    return Fail("the mesh data has a detail triangle out of range");
            }
    }
    return Ok();
}

void ToDetour(const glm::vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
glm::vec3 FromDetour(const float v[3]) { return {v[0], v[1], v[2]}; }

}  // namespace

// The steps depend on their order: the tile is checked before Detour sees it, and `baked` is moved
// into the mesh last because its bytes and size are needed until then. Snap reads the walker's
// height from the stored settings, so it relies on that move. On an early return the destructor
// releases whichever Detour objects were already made.
Result<std::shared_ptr<WalkMesh>> WalkMesh::Load(BakedWalkMesh baked) {
    if (Status ok = CheckTile(baked.tile); !ok) return ok.failure();
    std::shared_ptr<WalkMesh> mesh(new WalkMesh());
    // Detour writes its links into the tile it is given, so it gets a copy of its own and
    // baked() stays exactly what was baked (and is written to files as such).
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(baked.tile.size()), DT_ALLOC_PERM));
    if (!data) return Fail("out of memory loading the walk mesh");
    std::memcpy(data, baked.tile.data(), baked.tile.size());
    mesh->mesh_ = dtAllocNavMesh();
    // DT_TILE_FREE_DATA makes the mesh the owner of the copy once the tile is added, so freeing
    // the mesh frees the bytes too.
    if (!mesh->mesh_ || dtStatusFailed(mesh->mesh_->init(data, static_cast<int>(baked.tile.size()), DT_TILE_FREE_DATA))) {
        if (!mesh->mesh_) dtFree(data);
        return Fail("the walk mesh could not be loaded");
    }
    mesh->query_ = dtAllocNavMeshQuery();
    if (!mesh->query_ || dtStatusFailed(mesh->query_->init(mesh->mesh_, kSearchNodes)))
        return Fail("out of memory for walk mesh searches");
    mesh->filter_ = std::make_unique<dtQueryFilter>();
    // With every cost at 1, the cheapest route is simply the shortest one.
    for (Area a = 0; a <= kMaxArea; ++a) mesh->costs_[a] = 1.0f;
    mesh->ApplyCosts(*mesh->filter_);
    mesh->baked_ = std::move(baked);
    return mesh;
}

// A read failure is passed on as it is, while a failure from Load gets the path put in front,
// since Load knows nothing of files.
Result<std::shared_ptr<WalkMesh>> WalkMesh::LoadFile(const std::filesystem::path& path) {
    auto baked = WalkMeshFile::Read(path);
    if (!baked) return baked.failure();
    auto mesh = Load(std::move(baked).value());
    if (!mesh) return Fail(path.string() + ": " + mesh.error());
    return mesh;
}

// Freshly baked data takes the same way through Load as data from a file, so it meets the same
// checks.
Result<std::shared_ptr<WalkMesh>> WalkMesh::Bake(const WalkGeometry& geometry, const BakeSettings& settings) {
    auto baked = WalkMeshBaker::Bake(geometry, settings);
    if (!baked) return baked.failure();
    return Load(std::move(baked).value());
}

// The query refers to the mesh, so it goes first. Detour's free functions accept null, which a
// half-finished Load relies on.
WalkMesh::~WalkMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

// Removing a mesh from a scene without a SceneWalking slot has nothing to do and returns before
// Slot is asked for one.
void WalkMesh::Install(Scene& scene, std::shared_ptr<WalkMesh> mesh) {
    if (!mesh && !scene.FindSlot<SceneWalking>()) return;
    scene.Slot<SceneWalking>().SetMesh(std::move(mesh));
}

WalkMesh* WalkMesh::Of(const Scene& scene) {
    const SceneWalking* walking = scene.FindSlot<SceneWalking>();
    return walking ? walking->mesh() : nullptr;
}

int WalkMesh::PolygonCount() const {
    // The mesh is loaded as a single tile, so tile 0 holds all the polygons. The cast to const
    // selects Detour's public getTile; the non-const overload is private.
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh_)->getTile(0);
    return tile && tile->header ? tile->header->polyCount : 0;
}

// Area 0, areas past kMaxArea and costs that are not finite are ignored without a version change.
// A cost of 0.5 is stored as 1. Setting the same cost again still raises the version.
void WalkMesh::SetCostOf(Area area, float cost) {
    if (area < 1 || area > kMaxArea || !std::isfinite(cost)) return;
    costs_[area] = std::max(cost, 1.0f);  // below 1 the route search's distance estimate would overshoot
    ApplyCosts(*filter_);
    ++costVersion_;
}

float WalkMesh::CostOf(Area area) const { return area <= kMaxArea ? costs_[area] : 1.0f; }

void WalkMesh::ApplyCosts(dtQueryFilter& filter) const {
    for (Area a = 1; a <= kMaxArea; ++a) filter.setAreaCost(a, costs_[a]);
}

// Returns the one shared filter with its area set replaced, so the reference holds these areas
// only until the next call. A polygon passes when its flags share a bit with `areas`; the baker
// derives those flags from the polygon's area.
dtQueryFilter& WalkMesh::FilterFor(AreaMask areas) const {
    filter_->setIncludeFlags(areas);
    filter_->setExcludeFlags(0);
    return *filter_;
}

// Returns 0 and leaves `onMesh` untouched when nothing is in reach. The extents are half sizes: a
// walker 1.8 high searches 1.8 up and down, one 0.6 high still searches 1.
uint32_t WalkMesh::Snap(const glm::vec3& point, glm::vec3& onMesh, AreaMask areas) const {
    float centre[3], extents[3] = {kSnapReach, std::max(settings().walkerHeight, kSnapReach), kSnapReach}, nearest[3];
    ToDetour(point, centre);
    dtPolyRef ref = 0;
    // Detour reports success with a reference of 0 when the box holds no matching polygon, so both
    // have to be tested.
    if (dtStatusFailed(query_->findNearestPoly(centre, extents, &FilterFor(areas), &ref, nearest)) || ref == 0) return 0;
    onMesh = FromDetour(nearest);
    return ref;
}

namespace {

// The nearest point of the polygons a box search hands over, by plain distance. A polygon
// whose bounds (its corners and the heights of its detail surface) lie farther than the best
// so far is passed over without working out its nearest point. Detour's own nearest-polygon
// search works out every polygon in the box and measures height over a polygon its own way;
// for points 10 to 40 m beside the school floor it took 8.3 us a query, this 2.4 us.
class NearestInBox final : public dtPolyQuery {
public:
    NearestInBox(const dtNavMeshQuery& query, const float centre[3]) : query_(query) { dtVcopy(centre_, centre); }

    // Detour hands the polygons over in batches, so the best hit is kept in members and carries on
    // from one call to the next.
    void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            const dtPoly& poly = *polys[i];
            float low[3], high[3];
            dtVcopy(low, &tile->verts[poly.verts[0] * 3]);
            dtVcopy(high, low);
            for (int k = 1; k < poly.vertCount; ++k) {
                dtVmin(low, &tile->verts[poly.verts[k] * 3]);
                dtVmax(high, &tile->verts[poly.verts[k] * 3]);
            }
            const dtPolyDetail& detail = tile->detailMeshes[&poly - tile->polys];
            // The detail surface can rise above or dip below the corners. Bounds taken from the
            // corners alone could pass over the polygon that is really nearest.
            for (unsigned k = 0; k < detail.vertCount; ++k) {
                dtVmin(low, &tile->detailVerts[(detail.vertBase + k) * 3]);
                dtVmax(high, &tile->detailVerts[(detail.vertBase + k) * 3]);
            }
            float outside = 0.0f;
            for (int a = 0; a < 3; ++a) {
                // How far the centre lies outside the bounds on this axis, or 0 within them: for
                // bounds 2 to 5, a centre at 7 gives 2 and one at 3 gives 0. Compared as squares,
                // like best_.
                const float d = std::max({low[a] - centre_[a], 0.0f, centre_[a] - high[a]});
                outside += d * d;
            }
            if (outside >= best_) continue;
            float closest[3];
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], centre_, closest, nullptr))) continue;
            const float d = dtVdistSqr(centre_, closest);
            if (d < best_) {
                best_ = d;
                dtVcopy(point_, closest);
                found_ = true;
            }
        }
    }

    bool found() const { return found_; }
    // Means something only once found() is true; before that best_ is still FLT_MAX.
    float distance() const { return std::sqrt(best_); }
    glm::vec3 point() const { return FromDetour(point_); }

private:
    const dtNavMeshQuery& query_;
    float centre_[3];
    float point_[3] = {0, 0, 0};
    float best_ = FLT_MAX;
    bool found_ = false;
};

}  // namespace

std::optional<glm::vec3> WalkMesh::NearestPoint(const glm::vec3& point, float range, AreaMask areas) const {
    // Written as a negated comparison so that a NaN range is refused along with negative ones.
    if (!(range >= 0.0f) || !std::isfinite(range) || !std::isfinite(point.x) || !std::isfinite(point.y) ||
        !std::isfinite(point.z))
        return std::nullopt;
    // Searching the whole range at once visits every polygon in it; a box that grows from
    // close by finds the usual case (a point just above the floor) after a handful. A hit no
    // farther than the box's half size is the nearest: anything nearer lies in the box too.
    const dtQueryFilter& filter = FilterFor(areas);
    float centre[3];
    ToDetour(point, centre);
    // The box grows fourfold up to the range: for a range of 10 the half sizes are 0.5, 2, 8 and
    // 10. A range of 0.3 takes a single round.
    for (float reach = std::min(range, 0.5f);; reach = std::min(reach * 4.0f, range)) {
        // Keeps the box from being empty when the range is 0; the distance test below still uses
        // the real range.
        const float half = std::max(reach, 1e-3f);
        const float extents[3] = {half, half, half};
        NearestInBox nearest(*query_, centre);
        // A hit near a corner of the box can be farther than its half size. With 0.5, a hit at 0.7
        // does not settle it, since a polygon at 0.6 straight along an axis may lie outside the
        // box, so the search grows again.
        if (dtStatusSucceed(query_->queryPolygons(centre, extents, &filter, &nearest)) && nearest.found() &&
            (nearest.distance() <= reach || reach >= range)) {
            // In the last round a corner hit may lie beyond the range, and then there is no
            // answer.
            if (nearest.distance() <= range) return nearest.point();
            return std::nullopt;
        }
        if (reach >= range) return std::nullopt;
    }
}

Route WalkMesh::PlanRoute(const glm::vec3& from, const glm::vec3& to, AreaMask areas) const {
    Route route;
    // Holds for each early return below; the state changes only once a path has been found.
    route.state = RouteState::Unreachable;
    const dtPolyRef startRef = Snap(from, route.start, areas);
    const dtPolyRef endRef = Snap(to, route.end, areas);
    if (startRef == 0 || endRef == 0) return route;
    float start[3], end[3];
    ToDetour(route.start, start);
    ToDetour(route.end, end);
    dtPolyRef polys[kMaxRoutePolygons];
    int count = 0;
    // A path that stops short still counts as success in Detour, so the comparison of the last
    // polygon with endRef decides between Partial and Complete.
    const dtStatus status = query_->findPath(startRef, endRef, start, end, &FilterFor(areas), polys, &count, kMaxRoutePolygons);
    if (dtStatusFailed(status) || count == 0) return route;
    route.polygons.assign(polys, polys + count);
    if (polys[count - 1] != endRef) {
        // The search got as near as it could: the route ends at the closest point of its last polygon.
        float closest[3];
        // Corners pulls the path towards route.end, so the end has to lie on the last polygon
        // reached rather than on the goal's.
        if (dtStatusSucceed(query_->closestPointOnPoly(polys[count - 1], end, closest, nullptr)))
            route.end = FromDetour(closest);
        route.state = RouteState::Partial;
    } else {
        route.state = RouteState::Complete;
    }
    return route;
}

// Detour pulls a string tight through the edges shared by successive polygons, so corners appear
// only where the path bends, besides the two ends. A failed search gives an empty list.
std::vector<glm::vec3> WalkMesh::Corners(const Route& route) const {
    std::vector<glm::vec3> corners;
    if (route.polygons.empty()) return corners;
    float start[3], end[3];
    ToDetour(route.start, start);
    ToDetour(route.end, end);
    float points[kMaxCorners * 3];
    int count = 0;
    const auto polys = reinterpret_cast<const dtPolyRef*>(route.polygons.data());
    static_assert(sizeof(dtPolyRef) == sizeof(uint32_t), "routes keep polygon references as 32-bit numbers");
    if (dtStatusFailed(query_->findStraightPath(start, end, polys, static_cast<int>(route.polygons.size()), points, nullptr,
                                                nullptr, &count, kMaxCorners, 0)))
        return corners;
    corners.reserve(count);
    for (int i = 0; i < count; ++i) corners.push_back(FromDetour(points + i * 3));
    return corners;
}

// Adds up the stretches between corners, heights included: corners (0,0,0), (3,0,0) and (3,0,4)
// give 3 + 4 = 7. Without polygons, or when no path comes back, it falls back to the direct
// distance, here 5.
float WalkMesh::LengthAlong(const glm::vec3& from, const glm::vec3& to, const uint32_t* polygons, int count) const {
    if (count <= 0) return glm::distance(from, to);
    float start[3], end[3];
    ToDetour(from, start);
    ToDetour(to, end);
    float points[kMaxCorners * 3];
    int n = 0;
    if (dtStatusFailed(query_->findStraightPath(start, end, reinterpret_cast<const dtPolyRef*>(polygons), count, points,
                                                nullptr, nullptr, &n, kMaxCorners, 0)) || n == 0)
        return glm::distance(from, to);
    float length = 0.0f;
    for (int i = 1; i < n; ++i) length += glm::distance(FromDetour(points + (i - 1) * 3), FromDetour(points + i * 3));
    return length;
}

// Only the start is snapped; `to` may lie off the mesh, as it gives just a direction and a length.
// The hit is worked out at the start's height first and then lifted or lowered onto the surface.
Result<SurfaceHit> WalkMesh::CastAlongSurface(const glm::vec3& from, const glm::vec3& to, AreaMask areas) const {
    glm::vec3 onMesh;
    const dtPolyRef startRef = Snap(from, onMesh, areas);
    if (startRef == 0) return Fail("the ray starts off the walk mesh");
    float start[3], end[3], normal[3] = {0, 0, 0}, t = 0;
    ToDetour(onMesh, start);
    ToDetour(to, end);
    end[1] = start[1];  // the ray follows the ground; only its direction across it counts
    dtPolyRef visited[kMaxRoutePolygons];
    int count = 0;
    const dtQueryFilter& filter = FilterFor(areas);
    if (dtStatusFailed(query_->raycast(startRef, start, end, &filter, &t, normal, visited, &count, kMaxRoutePolygons)))
        return Fail("the ray could not be cast");
    SurfaceHit hit;
    // Detour sets t to FLT_MAX when the ray gets to its end, and otherwise to the fraction
    // covered. A ray of 10 with t = 0.25 stops 2.5 along.
    hit.blocked = t <= 1.0f;
    const float along = hit.blocked ? t : 1.0f;
    glm::vec3 point = FromDetour(start) + (FromDetour(end) - FromDetour(start)) * along;
    if (count > 0) {
        float p[3], h = 0;
        ToDetour(point, p);
        // The last polygon visited is the one under the stopping point. If it gives no height
        // there, the point keeps the start's height.
        if (dtStatusSucceed(query_->getPolyHeight(visited[count - 1], p, &h))) point.y = h;
    }
    hit.point = point;
    hit.normal = hit.blocked ? FromDetour(normal) : glm::vec3(0.0f);
    // Measured from the snapped start, not from `from`, and without height: 3 along x and 4 along
    // z give 5.
    hit.distance = glm::length(glm::vec2(point.x - onMesh.x, point.z - onMesh.z));
    return hit;
}

}  // namespace engine::navigation
