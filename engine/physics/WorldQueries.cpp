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
    // The collision world stores its object as the proxy's client pointer. The answer holds for
    // the whole object, so a compound's children pass or fail together.
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Triggers are told apart by having no contact response.
    if (!filter.triggers && !o->hasContactResponse()) return false;
    const Hull* h = HullOf(o, -1);
    return h && (Layers::Bit(h->sceneObject().layer()) & filter.layers);
}

// The compound child (or -1) a result came from.
int ChildOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

// Casts need a direction and a distance; bad ones find nothing.
bool Usable(const glm::vec3& origin, const glm::vec3& direction, float distance, glm::vec3& unit) {
    // The finite checks come first because a NaN distance would slip past the comparison with
    // zero.
    if (!Finite(origin) || !Finite(direction) || !std::isfinite(distance) || distance <= 0) return false;
    // Only the heading of the direction counts: (0, 0, 5) becomes (0, 0, 1), and the reach comes
    // from the distance alone. Lengths under 0.000001 are refused before the division.
    const float len = glm::length(direction);
    if (len < 1e-6f) return false;
    unit = direction / len;
    return true;
}

// Rays. Bullet answers a ray against a convex shape with a general convex cast (about half a
// microsecond per shape, measured); boxes, spheres and upright capsules, nearly every hull
// there is, are answered exactly in closed form here, and only other shapes go to Bullet.
// As with Bullet, a ray that starts inside a shape does not hit it.

// Entry of the ray from + t·d (t in [0, limit]) into the box |x| ≤ half; t and the normal.
bool RayBox(const btVector3& from, const btVector3& d, const btVector3& half, btScalar limit, btScalar& t, btVector3& n) {
    // The box is the overlap of three slabs, one per axis. The ray is inside it from the latest
    // entry to the earliest exit. From (-3, 0, 0) along (10, 0, 0) into half extents of 1, x gives
    // 0.2 to 0.4, so t is 0.2 and the normal (-1, 0, 0).
    btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to a slab never crosses its faces: it either starts outside and misses,
        // or this axis sets no bound. This also keeps the division below away from zero.
        if (btFabs(d[i]) < btScalar(1e-12)) {
            if (btFabs(from[i]) > half[i]) return false;
            continue;
        }
        const btScalar inv = 1 / d[i];
        btScalar t0 = (-half[i] - from[i]) * inv, t1 = (half[i] - from[i]) * inv;
        btScalar s = -1;
        // Moving towards negative values, the ray meets the positive face first, so the times swap
        // and the normal turns positive.
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        // The face entered last is the one really hit. On a tie the earlier axis keeps the normal.
        if (t0 > enter) {
            enter = t0;
            axis = i;
            sign = s;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    // A negative entry also covers a box that lies wholly behind the start.
    if (axis < 0 || enter < 0 || enter > limit) return false;  // inside, or beyond the end
    t = enter;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    return true;
}

bool RaySphere(const btVector3& from, const btVector3& d, const btVector3& centre, btScalar r, btScalar limit, btScalar& t,
               btVector3& n) {
    // Solves |m + t·d|² = r² for the smaller t. b is half the usual linear term, so the factors 2
    // and 4 cancel. From (-3, 0, 0) along (10, 0, 0) with r = 1 at the origin: c = 8, a = 100, b =
    // -30, disc = 100, and t = (30 - 10) / 100 = 0.2.
    const btVector3 m = from - centre;
    const btScalar c = m.dot(m) - r * r;
    if (c <= 0) return false;  // inside
    const btScalar a = d.dot(d), b = m.dot(d);
    // A zero d gives b = 0 and leaves here, so the division by a is sound. With c above zero and b
    // below it, the root cannot be negative, which is why only the upper limit is tested.
    if (b >= 0) return false;  // going away
    const btScalar disc = b * b - a * c;
    if (disc < 0) return false;
    const btScalar hit = (-b - btSqrt(disc)) / a;
    if (hit > limit) return false;
    t = hit;
    n = (m + d * hit).normalized();
    return true;
}

// A capsule along y: the cylinder |y| ≤ h with radius r, and its two end spheres.
bool RayCapsule(const btVector3& from, const btVector3& d, btScalar r, btScalar h, btScalar limit, btScalar& t, btVector3& n) {
    // How far the start lies past the nearer end of the middle segment, or 0 beside it. With h = 1
    // a start at y = 1.5 gives 0.5; the sign vanishes in the square.
    const btScalar below = from.y() < -h ? from.y() + h : (from.y() > h ? from.y() - h : 0);
    if (from.x() * from.x() + from.z() * from.z() + below * below <= r * r) return false;  // inside
    bool found = false;
    btScalar best = limit;
    // The side is solved as a circle in the xz plane. A ray running straight up or down has a = 0
    // and can only meet the ends.
    const btScalar a = d.x() * d.x() + d.z() * d.z();
    if (a > btScalar(1e-12)) {
        const btScalar b = from.x() * d.x() + from.z() * d.z();
        const btScalar c = from.x() * from.x() + from.z() * from.z() - r * r;
        const btScalar disc = b * b - a * c;
        if (disc >= 0) {
            const btScalar hit = (-b - btSqrt(disc)) / a;
            const btScalar y = from.y() + d.y() * hit;
            // The cylinder is endless in the equation, so hits beyond its straight part are left
            // to the end spheres. The test for hit >= 0 is needed here: a start above the capsule
            // but within its radius makes c negative and puts the entry behind the ray.
            if (hit >= 0 && hit <= best && y >= -h && y <= h) {
                best = hit;
                n = btVector3(from.x() + d.x() * hit, 0, from.z() + d.z() * hit).normalized();
                found = true;
            }
        }
    }
    // Passing best as the limit lets an end replace the side hit only when it is no farther. An
    // entry point on the part of a sphere buried in the cylinder is refused: with h = 1, one on
    // the upper sphere counts at y = 1.4 but not at y = 0.6.
    for (btScalar end : {-h, h}) {
        btScalar hit;
        btVector3 normal;
        if (RaySphere(from, d, btVector3(0, end, 0), r, best, hit, normal) && (end > 0 ? from.y() + d.y() * hit >= h
                                                                                       : from.y() + d.y() * hit <= -h)) {
            best = hit;
            n = normal;
            found = true;
        }
    }
    if (found) t = best;
    return found;
}

// Casts a ray against every proxy the broadphase finds along it.
struct RayVisitor final : btBroadphaseRayCallback {
    // Held by reference, so the filter must outlive the visitor; the casts keep the visitor local
    // to the call.
    const QueryFilter& filter;
    btVector3 from, to, d;  // d: to - from; hit fractions are along it
    bool all;
    // Nearest so far (all == false), or every hull's nearest hit (all == true).
    struct Found {
        const btCollisionObject* object;
        int child;
        btScalar fraction;
        btVector3 normal;
    };
    std::vector<Found> found;
    // A fraction, starting at the ray's end; it shrinks with the hits when only the first is
    // wanted.
    btScalar nearest = 1;

    // Besides its own fields this fills those the broadphase reads to walk its tree. They are
    // based on the unit direction, so m_lambda_max is the ray's length in world units, while the
    // hit fractions here run from 0 to 1 along d.
    RayVisitor(const btVector3& f, const btVector3& t, const QueryFilter& q, bool every)
        : filter(q), from(f), to(t), d(t - f), all(every) {
        const btVector3 unit = d.normalized();
        for (int i = 0; i < 3; ++i) {
            // An axis without movement gets a huge finite number, since dividing by zero would
            // give infinity and then NaN in the box tests.
            m_rayDirectionInverse[i] = unit[i] == btScalar(0) ? BT_LARGE_FLOAT : 1 / unit[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = unit.dot(d);
    }

    // m_lambda_max is not shortened after a hit, so boxes farther along are still offered; the
    // narrowing is done by the limit in Test.
    bool process(const btBroadphaseProxy* proxy) override {
        if (!Passes(proxy, filter)) return true;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const btCollisionShape* shape = o->getCollisionShape();
        const btTransform& pose = o->getWorldTransform();
        // Children are tested one by one at their own poses, and the index is kept so that ToHit
        // can name the hull the child belongs to.
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                Test(o, i, compound->getChildShape(i), pose * compound->getChildTransform(i));
        } else {
            Test(o, -1, shape, pose);
        }
        return true;
    }

    void Test(const btCollisionObject* o, int child, const btCollisionShape* shape, const btTransform& pose) {
        // In first-hit mode a shape beyond the nearest hit is refused inside its test. A hit at
        // exactly the same fraction replaces the earlier one.
        const btScalar limit = all ? 1 : nearest;
        btScalar t = 0;
        btVector3 n;
        bool hit = false;
        const int type = shape->getShapeType();
        if (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE) {
            // The ray is taken into the shape's space, where the closed forms assume no rotation
            // and a centre at the origin. The direction is only rotated, never shifted or
            // rescaled, so t means the same fraction in both spaces. The transpose serves as the
            // inverse of a rotation.
            const btVector3 lf = pose.invXform(from);
            const btVector3 ld = pose.getBasis().transpose() * d;
            if (type == BOX_SHAPE_PROXYTYPE)
                hit = RayBox(lf, ld, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), limit, t, n);
            else if (type == SPHERE_SHAPE_PROXYTYPE)
                hit = RaySphere(lf, ld, btVector3(0, 0, 0), static_cast<const btSphereShape*>(shape)->getRadius(), limit, t, n);
            else {
                const auto* capsule = static_cast<const btCapsuleShape*>(shape);
                // RayCapsule knows only capsules along y; one on another axis counts as missed.
                hit = capsule->getUpAxis() == 1 &&
                      RayCapsule(lf, ld, capsule->getRadius(), capsule->getHalfHeight(), limit, t, n);
            }
            if (hit) n = pose.getBasis() * n;
        } else {
            // This callback starts at the full ray, not at the limit, so the limit is checked
            // afterwards. Its normal is already in world space and needs no turning.
            btCollisionWorld::ClosestRayResultCallback one(from, to);
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), const_cast<btCollisionObject*>(o),
                                            shape, pose, one);
            // A convex shape the ray starts in answers at once; as above, that is no hit.
            hit = one.hasHit() && one.m_closestHitFraction <= limit &&
                  !(shape->isConvex() && one.m_closestHitFraction <= btScalar(1e-6));
            if (hit) {
                t = one.m_closestHitFraction;
                n = one.m_hitNormalWorld;
            }
        }
        if (!hit) return;
        if (all) {
            found.push_back({o, child, t, n});
        } else {
            // Later shapes must now beat or equal this fraction, and found stays at one entry.
            nearest = t;
            found.assign(1, {o, child, t, n});
        }
    }
};

// Child indices mean something only for a body's object; a hull standing alone is looked up with
// -1. The fraction is scaled by the distance given: 0.25 of 20 is 5. CastRay passes 1 to keep the
// plain fraction for Nearest.
CastHit ToHit(const RayVisitor& ray, const RayVisitor::Found& f, float distance) {
    Hull* h = HullOf(f.object, f.object->getUserIndex2() == detail::kBody ? f.child : -1);
    return CastHit{h, ToGlm(ray.from.lerp(ray.to, f.fraction)), glm::normalize(ToGlm(f.normal)), f.fraction * distance};
}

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
        // Returning the closest fraction unchanged leaves the sweep as if this result had not
        // come.
        if (!h) return m_closestHitFraction;
        const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                    : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                          result.m_hitNormalLocal;
        // The distance field holds a fraction until Nearest scales it. Despite its name,
        // m_hitPointLocal is in world space for a convex sweep, so only the normal may need
        // turning.
        hits.push_back({h, ToGlm(result.m_hitPointLocal), glm::normalize(ToGlm(normal)), result.m_hitFraction});
        // The closest fraction stays at its start value here, so a near hit does not cut off hulls
        // behind it.
        if (all) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        return result.m_hitFraction;
    }
};

// Nearest first, one hit per hull; fractions become distances.
std::vector<CastHit> Nearest(std::vector<CastHit> hits, float distance) {
    // Sorting first makes the first entry of a hull its nearest, so the rest can be dropped.
    // Fractions A 0.5, B 0.2, A 0.3 over a distance of 10 give B at 2, then A at 3. Equal
    // fractions keep the order in which they were reported.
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
    // Each hull is stored with its id so that the result can be sorted by id, whatever order
    // Bullet reports in.
    std::vector<std::pair<uint32_t, Hull*>> found;
    Touching(const QueryFilter& f, const btCollisionObject* p) : filter(f), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Passes(proxy, filter); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int index0,
                             const btCollisionObjectWrapper* b, int, int index1) override {
        // Bullet may pass the probe on either side, so the other object and its child index are
        // picked by comparing pointers.
        const bool probeIsA = a->getCollisionObject() == probe;
        const btCollisionObjectWrapper* other = probeIsA ? b : a;
        const btCollisionObject* o = other->getCollisionObject();
        // The child the contact came from: a compound's leaf wrapper names it by index.
        const int child = o->getUserIndex2() == detail::kBody ? (probeIsA ? index1 : index0) : -1;
        // A positive distance means the surfaces are still apart; only touching or penetrating
        // points count. One hull can give several points, so it is added once.
        if (cp.getDistance() > 0) return 0;
        if (Hull* h = HullOf(o, child))
            if (std::none_of(found.begin(), found.end(), [&](const auto& e) { return e.second == h; }))
                found.emplace_back(detail::HullAccess::Id(*h), h);
        return 0;
    }
};

std::vector<Hull*> Overlapping(btDiscreteDynamicsWorld& world, btCollisionShape& shape, const btTransform& at,
                               const QueryFilter& filter) {
    // The probe is never added to the world. It borrows the caller's shape, and both need to live
    // only until contactTest returns.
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
    // Moves made by code must reach Bullet before the broadphase is asked, or the ray would meet
    // old poses. The trees are tidied after that and before the walk.
    PlaceMoved();
    detail::WorldAccess::TidyIfNeeded(*this);
    const btVector3 from = ToBt(origin), to = ToBt(origin + unit * distance);
    RayVisitor ray(from, to, filter, false);
    bullet().getBroadphase()->rayTest(from, to, ray);
    if (ray.found.empty()) return std::nullopt;
    CastHit hit = ToHit(ray, ray.found.front(), distance);
    if (!hit.hull) return std::nullopt;
    return hit;
}

std::vector<CastHit> PhysicsWorld::CastRay(const glm::vec3& origin, const glm::vec3& direction, float distance,
                                           const QueryFilter& filter) {
    glm::vec3 unit;
    if (!Usable(origin, direction, distance, unit)) return {};
    PlaceMoved();
    detail::WorldAccess::TidyIfNeeded(*this);
    const btVector3 from = ToBt(origin), to = ToBt(origin + unit * distance);
    // True keeps one hit for each shape tested, so a hull may appear more than once until Nearest
    // merges them.
    RayVisitor ray(from, to, filter, true);
    bullet().getBroadphase()->rayTest(from, to, ray);
    std::vector<CastHit> hits;
    // Results that lead to no hull are left out, so callers never receive a null one.
    for (const auto& f : ray.found)
        if (CastHit h = ToHit(ray, f, 1.0f); h.hull) hits.push_back(h);
    return Nearest(std::move(hits), distance);
}

std::optional<CastHit> PhysicsWorld::CastSphereFirst(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                                     float distance, const QueryFilter& filter) {
    // Runs the full sweep and takes the front. Hulls touched at the start have to be removed
    // before the nearest is chosen, or one of them could hide a real hit farther on.
    auto hits = CastSphere(origin, radius, direction, distance, filter);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<CastHit> PhysicsWorld::CastSphere(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                              float distance, const QueryFilter& filter) {
    glm::vec3 unit;
    // A cast needs a radius above zero, whereas SphereTest also accepts zero.
    if (!Usable(origin, direction, distance, unit) || !std::isfinite(radius) || radius <= 0) return {};
    PlaceMoved();
    const btVector3 from = ToBt(origin), to = ToBt(origin + unit * distance);
    btSphereShape sphere(radius);
    Sweep callback(from, to, filter, true);
    bullet().convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                             btTransform(btQuaternion::getIdentity(), to), callback);
    // Bullet reports what the sphere starts in at once; a probe from inside a character's own
    // capsule must not find the capsule.
    if (!callback.hits.empty()) {
        // The same sphere and filter are tested at the start point, and only when the sweep found
        // something.
        const std::vector<Hull*> atStart = Overlapping(bullet(), sphere, btTransform(btQuaternion::getIdentity(), from), filter);
        // Removal is by hull, not by hit: a sphere resting on a floor mesh will not find a wall of
        // that same mesh either.
        std::erase_if(callback.hits, [&](const CastHit& h) {
            return std::find(atStart.begin(), atStart.end(), h.hull) != atStart.end();
        });
    }
    return Nearest(std::move(callback.hits), distance);
}

std::vector<Hull*> PhysicsWorld::SphereTest(const glm::vec3& centre, float radius, const QueryFilter& filter) {
    if (!Finite(centre) || !std::isfinite(radius) || radius < 0) return {};
    PlaceMoved();
    // Radius 0 becomes 0.0001, which works as a test of a single point.
    btSphereShape sphere(std::max(radius, 1e-4f));
    return Overlapping(bullet(), sphere, btTransform(btQuaternion::getIdentity(), ToBt(centre)), filter);
}

std::vector<Hull*> PhysicsWorld::BoxTest(const glm::vec3& centre, const glm::vec3& size, const glm::quat& rotation,
                                         const QueryFilter& filter) {
    if (!Finite(centre) || !Finite(size)) return {};
    PlaceMoved();
    // Negative edges count by their length and flat ones get a little thickness: size (2, 0, -4)
    // gives half extents (1, 0.001, 2). The margin lies inside the box and must stay below its
    // thinnest half, so here it is 0.0005.
    const glm::vec3 half = glm::max(glm::abs(size) / 2.0f, glm::vec3(1e-3f));
    btBoxShape box(ToBt(half));
    box.setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) / 2));
    return Overlapping(bullet(), box, detail::Pose(centre, glm::normalize(rotation)), filter);
}

}  // namespace engine::physics
