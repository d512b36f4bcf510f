#pragma once
// A baked walk mesh loaded for use: the walkable polygons of one scene and the queries on
// them (nearest point, routes, their corners, rays along the surface). A scene has at most
// one, installed with Install; the scene's walkers (Walker) steer on it.
//
// Queries take points in world space. A point counts as on the mesh when the mesh passes
// within a short reach of it (kSnapReach across, a walker's height up and down), which is
// how far routes and rays look for their ends.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Result.h"
#include "engine/navigation/BakeSettings.h"
#include "engine/navigation/BakedWalkMesh.h"
#include "engine/navigation/WalkGeometry.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {
class Scene;
}

namespace engine::navigation {

enum class RouteState : uint8_t {
    None,         // nothing asked
    Planning,     // being worked out (walkers only; a query answers at once)
    Complete,     // reaches the point asked for
    Partial,      // that point cannot be reached: the route ends at the reachable point nearest to it
                  // (also a query route longer than one search covers, over 1,024 polygons)
    Unreachable,  // the start or the end is not on the mesh, or no route exists at all
};

// A route: the polygons crossed, start to end. Corners() turns it into the path to walk.
struct Route {
    RouteState state = RouteState::None;
    glm::vec3 start{0.0f};  // the start and end as found on the mesh
    glm::vec3 end{0.0f};
    std::vector<uint32_t> polygons;
};

// Where a ray along the surface stopped. A ray that reaches its end is not blocked.
struct SurfaceHit {
    bool blocked = false;
    glm::vec3 point{0.0f};   // on the surface: the wall that stopped it, or the end
    glm::vec3 normal{0.0f};  // of that wall, across the ground; zero when not blocked
    float distance = 0.0f;   // from the start to `point`, across the ground
};

class WalkMesh {
public:
    static constexpr float kSnapReach = 1.0f;

    // Refuses tile data that is damaged or was baked for another version of the polygon format.
    static Result<std::shared_ptr<WalkMesh>> Load(BakedWalkMesh baked);
    // Reads a file written by WalkMeshFile and loads it.
    static Result<std::shared_ptr<WalkMesh>> LoadFile(const std::filesystem::path& path);
    // Bakes and loads in one go (run-time meshes, tests).
    static Result<std::shared_ptr<WalkMesh>> Bake(const WalkGeometry& geometry, const BakeSettings& settings = {});

    // The scene's mesh: installing one replaces the one before (walkers stay on their spots
    // and plan again); null removes it, and the scene's walkers are then off the mesh.
    static void Install(Scene& scene, std::shared_ptr<WalkMesh> mesh);
    // Null when the scene has none.
    static WalkMesh* Of(const Scene& scene);

    ~WalkMesh();
    WalkMesh(const WalkMesh&) = delete;
    WalkMesh& operator=(const WalkMesh&) = delete;

    const BakedWalkMesh& baked() const { return baked_; }
    const BakeSettings& settings() const { return baked_.settings; }
    int PolygonCount() const;

    // Routes weigh each metre of an area by its cost (1 unless set; at least 1).
    void SetCostOf(Area area, float cost);
    float CostOf(Area area) const;
    // Grows each time a cost changes, so that crowds can follow.
    uint32_t CostVersion() const { return costVersion_; }

    // The point of the mesh nearest to `point` no farther than `range` from it, in any of `areas`.
    std::optional<glm::vec3> NearestPoint(const glm::vec3& point, float range, AreaMask areas = kAllAreas) const;
    // The cheapest route between two points; see RouteState for what an end off the mesh gives.
    Route PlanRoute(const glm::vec3& from, const glm::vec3& to, AreaMask areas = kAllAreas) const;
    // The points to walk through, start and end included (empty for a route without polygons).
    std::vector<glm::vec3> Corners(const Route& route) const;
    // Walks a straight line across the ground from `from` towards `to` and reports the first
    // edge of the mesh (a wall, a drop, an area not in `areas`) in the way. Fails when `from`
    // is not on the mesh.
    Result<SurfaceHit> CastAlongSurface(const glm::vec3& from, const glm::vec3& to, AreaMask areas = kAllAreas) const;

    // For the crowd and the tests of this module.
    dtNavMesh& detour() const { return *mesh_; }
    // The polygon nearest to `point` within the snap reach (0 when none) and the point on it.
    uint32_t Snap(const glm::vec3& point, glm::vec3& onMesh, AreaMask areas = kAllAreas) const;
    void ApplyCosts(dtQueryFilter& filter) const;
    // The length of the straight path from `from` to `to` through these polygons.
    float LengthAlong(const glm::vec3& from, const glm::vec3& to, const uint32_t* polygons, int count) const;

private:
    WalkMesh() = default;
    dtQueryFilter& FilterFor(AreaMask areas) const;

    BakedWalkMesh baked_;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;  // reused by every query: only its area set changes
    float costs_[kMaxArea + 1] = {};
    uint32_t costVersion_ = 0;
};

}  // namespace engine::navigation
