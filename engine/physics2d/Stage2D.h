#pragma once
// Queries against the 2D colliders of the loaded scenes, on Box2D: of one scene, or of every
// scene (and the objects kept across loads) when the filter names none.
//
// Colliders follow their objects: a query first places the colliders whose transforms code
// changed since, so what was moved is found where it is now.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics2d/Area2D.h"

namespace engine {
class Scene;
}

namespace engine::physics2d {

struct QueryFilter {
    std::string tag;                    // only colliders whose object has this tag; empty: any
    std::uint32_t layers = 0xFFFFFFFFu;  // bit n: objects on layer n
    bool triggers = true;               // whether trigger colliders count
    const Scene* scene = nullptr;       // only colliders of this scene; null: every scene
};

struct RayHit2D {
    Area2D* collider = nullptr;
    glm::vec2 point{0, 0};
    glm::vec2 normal{0, 0};
    float distance = 0;
};

class Stage2D {
public:
    // Every collider that contains the point, nearest first (smaller world z), then in the
    // order they were enabled.
    static std::vector<Area2D*> PointTest(const glm::vec2& point, const QueryFilter& filter = {});
    static Area2D* PointTestFirst(const glm::vec2& point, const QueryFilter& filter = {});
    // Colliders overlapping a circle or a turned rectangle, in the same order.
    static std::vector<Area2D*> CircleTest(const glm::vec2& centre, float radius, const QueryFilter& filter = {});
    static std::vector<Area2D*> BoxTest(const glm::vec2& centre, const glm::vec2& size, float angleDegrees,
                                               const QueryFilter& filter = {});
    // Colliders along a ray, closest first; a ray starting inside a collider does not find it.
    static std::vector<RayHit2D> CastRay(const glm::vec2& origin, const glm::vec2& direction, float distance,
                                         const QueryFilter& filter = {});
    static std::optional<RayHit2D> CastRayFirst(const glm::vec2& origin, const glm::vec2& direction, float distance,
                                                const QueryFilter& filter = {});

    // Places what moved now (queries do it themselves).
    static void PlaceNow();
    static std::size_t AreaCount();
};

}  // namespace engine::physics2d
