// Queries against one world: rays, sphere sweeps and overlap tests.

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WorldParts.h"

namespace engine::physics {

using detail::HullOf;
using detail::ToBt;
using detail::ToGlm;

namespace {

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The object's layer as it is now (a layer set since the hull joined counts).
bool Passes(const btBroadphaseProxy* proxy, const QueryFilter& filter) {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!filter.triggers && !o->hasContactResponse()) return false;
    const Hull* h = HullOf(o, -1);
    return h && (Layers::Bit(h->sceneObject().layer()) & filter.layers);
}

// The compound child (or -1) a result came from.
int ChildOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

// Casts need a direction and a distance; bad ones find nothing.
bool Usable(const glm::vec3& origin, const glm::vec3& direction, float distance, glm::vec3& unit) {
    if (!Finite(origin) || !Finite(direction) || !std::isfinite(distance) || distance <= 0) return false;
    const float len = glm::length(direction);
    if (len < 1e-6f) return false;
    unit = direction / len;
    return true;
}

struct NearestRay final : btCollisionWorld::ClosestRayResultCallback {
    const QueryFilter& filter;
    int child = -1;
    NearestRay(const btVector3& from, const btVector3& to, const QueryFilter& f) : ClosestRayResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Passes(proxy, filter); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        child = result.m_collisionObject->getUserIndex2() == detail::kBody ? ChildOf(result.m_localShapeInfo) : -1;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
};

struct EveryRay final : btCollisionWorld::RayResultCallback {
    const QueryFilter& filter;
    btVector3 from, to;
    std::vector<CastHit> hits;
    EveryRay(const btVector3& f, const btVector3& t, const QueryFilter& q) : filter(q), from(f), to(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Passes(proxy, filter); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        const int child = result.m_collisionObject->getUserIndex2() == detail::kBody ? ChildOf(result.m_localShapeInfo) : -1;
        if (Hull* h = HullOf(result.m_collisionObject, child)) {
            const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                        : result.m_collisionObject->getWorldTransform().getBasis() *
                                                              result.m_hitNormalLocal;
            const btVector3 point = from.lerp(to, result.m_hitFraction);
            hits.push_back({h, ToGlm(point), glm::normalize(ToGlm(normal)), result.m_hitFraction});
        }
        return m_closestHitFraction;  // every hit along the whole ray
    }
};

struct Sweep final : btCollisionWorld::ConvexResultCallback {
    const QueryFilter& filter;
    btVector3 from, to;
    bool all;
    std::vector<CastHit> hits;
    Sweep(const btVector3& f, const btVector3& t, const QueryFilter& q, bool every) : filter(q), from(f), to(t), all(every) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Passes(proxy, filter); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const int child = result.m_hitCollisionObject->getUserIndex2() == detail::kBody ? ChildOf(result.m_localShapeInfo) : -1;
        Hull* h = HullOf(result.m_hitCollisionObject, child);
        if (!h) return m_closestHitFraction;
        const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                    : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                          result.m_hitNormalLocal;
        hits.push_back({h, ToGlm(result.m_hitPointLocal), glm::normalize(ToGlm(normal)), result.m_hitFraction});
        if (all) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        return result.m_hitFraction;
    }
};

// Nearest first, one hit per hull; fractions become distances.
std::vector<CastHit> Nearest(std::vector<CastHit> hits, float distance) {
    std::stable_sort(hits.begin(), hits.end(), [](const CastHit& a, const CastHit& b) { return a.distance < b.distance; });
    std::vector<CastHit> out;
    for (CastHit& h : hits) {
        if (std::any_of(out.begin(), out.end(), [&](const CastHit& o) { return o.hull == h.hull; })) continue;
        h.distance *= distance;
        out.push_back(h);
    }
    return out;
}

struct Touching final : btCollisionWorld::ContactResultCallback {
    const QueryFilter& filter;
    const btCollisionObject* probe;
    std::vector<std::pair<uint32_t, Hull*>> found;
    Touching(const QueryFilter& f, const btCollisionObject* p) : filter(f), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Passes(proxy, filter); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int index0,
                             const btCollisionObjectWrapper* b, int, int index1) override {
        const bool probeIsA = a->getCollisionObject() == probe;
        const btCollisionObjectWrapper* other = probeIsA ? b : a;
        const btCollisionObject* o = other->getCollisionObject();
        // The child the contact came from: a compound's leaf wrapper names it by index.
        const int child = o->getUserIndex2() == detail::kBody ? (probeIsA ? index1 : index0) : -1;
        if (cp.getDistance() > 0) return 0;
        if (Hull* h = HullOf(o, child))
            if (std::none_of(found.begin(), found.end(), [&](const auto& e) { return e.second == h; }))
                found.emplace_back(detail::HullAccess::Id(*h), h);
        return 0;
    }
};

std::vector<Hull*> Overlapping(btDiscreteDynamicsWorld& world, btCollisionShape& shape, const btTransform& at,
                               const QueryFilter& filter) {
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(at);
    Touching callback(filter, &probe);
    world.contactTest(&probe, callback);
    std::sort(callback.found.begin(), callback.found.end());
    std::vector<Hull*> out;
    out.reserve(callback.found.size());
    for (auto& [id, h] : callback.found) out.push_back(h);
    return out;
}

}  // namespace

std::optional<CastHit> PhysicsWorld::CastRayFirst(const glm::vec3& origin, const glm::vec3& direction, float distance,
                                                  const QueryFilter& filter) {
    glm::vec3 unit;
    if (!Usable(origin, direction, distance, unit)) return std::nullopt;
    PlaceMoved();
    const btVector3 from = ToBt(origin), to = ToBt(origin + unit * distance);
    NearestRay callback(from, to, filter);
    bullet().rayTest(from, to, callback);
    if (!callback.hasHit()) return std::nullopt;
    Hull* h = HullOf(callback.m_collisionObject, callback.child);
    if (!h) return std::nullopt;
    return CastHit{h, ToGlm(callback.m_hitPointWorld), glm::normalize(ToGlm(callback.m_hitNormalWorld)),
                   callback.m_closestHitFraction * distance};
}

std::vector<CastHit> PhysicsWorld::CastRay(const glm::vec3& origin, const glm::vec3& direction, float distance,
                                           const QueryFilter& filter) {
    glm::vec3 unit;
    if (!Usable(origin, direction, distance, unit)) return {};
    PlaceMoved();
    const btVector3 from = ToBt(origin), to = ToBt(origin + unit * distance);
    EveryRay callback(from, to, filter);
    bullet().rayTest(from, to, callback);
    return Nearest(std::move(callback.hits), distance);
}

std::optional<CastHit> PhysicsWorld::CastSphereFirst(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                                     float distance, const QueryFilter& filter) {
    auto hits = CastSphere(origin, radius, direction, distance, filter);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<CastHit> PhysicsWorld::CastSphere(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                              float distance, const QueryFilter& filter) {
    glm::vec3 unit;
    if (!Usable(origin, direction, distance, unit) || !std::isfinite(radius) || radius <= 0) return {};
    PlaceMoved();
    const btVector3 from = ToBt(origin), to = ToBt(origin + unit * distance);
    btSphereShape sphere(radius);
    Sweep callback(from, to, filter, true);
    bullet().convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                             btTransform(btQuaternion::getIdentity(), to), callback);
    return Nearest(std::move(callback.hits), distance);
}

std::vector<Hull*> PhysicsWorld::SphereTest(const glm::vec3& centre, float radius, const QueryFilter& filter) {
    if (!Finite(centre) || !std::isfinite(radius) || radius < 0) return {};
    PlaceMoved();
    btSphereShape sphere(std::max(radius, 1e-4f));
    return Overlapping(bullet(), sphere, btTransform(btQuaternion::getIdentity(), ToBt(centre)), filter);
}

std::vector<Hull*> PhysicsWorld::BoxTest(const glm::vec3& centre, const glm::vec3& size, const glm::quat& rotation,
                                         const QueryFilter& filter) {
    if (!Finite(centre) || !Finite(size)) return {};
    PlaceMoved();
    const glm::vec3 half = glm::max(glm::abs(size) / 2.0f, glm::vec3(1e-3f));
    btBoxShape box(ToBt(half));
    box.setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) / 2));
    return Overlapping(bullet(), box, detail::Pose(centre, glm::normalize(rotation)), filter);
}

}  // namespace engine::physics
