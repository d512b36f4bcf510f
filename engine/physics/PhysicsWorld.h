#pragma once
// A 3D physics world on Bullet. A scene loaded with ScenePhysics::Local has one of its own
// (kept in the scene's slot and dropped with it); every other scene's objects share one world.
// Objects moved to another scene take their bodies and hulls to that scene's world.
//
// The worlds step in the fixed-step phase, after the components' OnPhysicsStep, each by the
// fixed step: first what code moved reaches Bullet (transforms are watched, so only what moved
// is looked at), then the world steps, then moving bodies' poses go back to their transforms,
// then overlap and contact reports go out (PhysicsEvents).
//
// Queries see the world as code left it: what was moved since the last step is placed first.
// Results name hulls; they are valid until something is destroyed or disabled.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

class btDiscreteDynamicsWorld;

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace engine::physics {

class Body;
class Hull;
namespace detail {
struct WorldAccess;
struct WorldParts;
}  // namespace detail

struct QueryFilter {
    uint32_t layers = 0xFFFFFFFFu;  // bit n: hulls of objects on layer n
    bool triggers = true;           // whether trigger hulls count
};

struct CastHit {
    Hull* hull = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0;  // along the cast, from its start
};

class PhysicsWorld {
public:
    PhysicsWorld();
    explicit PhysicsWorld(Scene& scene);  // a scene's own world (made through its slot)
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world shared by scenes without one of their own (and the objects kept across loads);
    // a fresh one after Engine::Reset.
    static PhysicsWorld& Shared();
    // The world of a scene's objects: its own in the local-physics mode, else the shared one.
    static PhysicsWorld& Of(Scene& scene);
    // The world an object's hulls are (or would be) in; the shared one for templates.
    static PhysicsWorld& Of(const SceneObject& object);

    glm::vec3 Gravity() const;
    void SetGravity(const glm::vec3& g);  // default (0, -9.81, 0)

    // Ray from `origin` along `direction` (any length but zero) up to `distance`: the nearest
    // hull, or every hull it passes (one hit each, nearest first). A ray that starts inside a
    // hull does not find that hull.
    std::optional<CastHit> CastRayFirst(const glm::vec3& origin, const glm::vec3& direction, float distance,
                                        const QueryFilter& filter = {});
    std::vector<CastHit> CastRay(const glm::vec3& origin, const glm::vec3& direction, float distance,
                                 const QueryFilter& filter = {});
    // A sphere swept from `origin`; the hit point is where it first touches. Hulls that already
    // touch the sphere at its start are not found.
    std::optional<CastHit> CastSphereFirst(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                           float distance, const QueryFilter& filter = {});
    std::vector<CastHit> CastSphere(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                    float distance, const QueryFilter& filter = {});
    // Hulls overlapping a sphere, or a box (`size` full edge lengths, turned by `rotation`),
    // in the order they joined the world.
    std::vector<Hull*> SphereTest(const glm::vec3& centre, float radius, const QueryFilter& filter = {});
    std::vector<Hull*> BoxTest(const glm::vec3& centre, const glm::vec3& size, const glm::quat& rotation,
                               const QueryFilter& filter = {});

    // Steps this world alone by `seconds` (the frame loop steps every world; tools and
    // benchmarks may step one).
    void Step(float seconds);
    // Places what code moved since the last step; queries and Step do it themselves.
    static void PlaceMoved();

    std::size_t BodyCount() const;
    std::size_t HullCount() const;
    // Bullet's own world, for tools and tests that look beneath (joints are not offered yet).
    btDiscreteDynamicsWorld& bullet();

private:
    friend struct detail::WorldAccess;
    std::unique_ptr<detail::WorldParts> parts_;
};

}  // namespace engine::physics
