/*
 * Keeps a hull in its physics world in one of two ways: as part of the body on its object, or as a
 * static collision object of its own. Join and Reshape hand the work to the body's Rebuild when a
 * body takes the hull; otherwise Place adds or moves the static object. Shapes are made on demand
 * by HullAccess::Shape and cached with their scale, and NearestPoint answers from that cache.
 * Unjoin is the common half of Leave and Drop, which clear the carrier and the world afterwards.
 */
#include "engine/physics/Hull.h"

#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "engine/core/SceneObject.h"
#include "engine/physics/Layers.h"
#include "engine/physics/WorldParts.h"

namespace engine::physics {

using detail::BodyAccess;
using detail::WorldAccess;

namespace {
constexpr float kStaticFriction = 0.6f;

// The closest point of a triangle to p (Ericson, Real-Time Collision Detection, 5.1.5).
btVector3 NearestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
    // The dot products tell which region p falls in; corners and edges are ruled out before the
    // last line mixes all three corners. With a (0,0,0), b (2,0,0), c (0,2,0) and p (1,-1,0): d1 =
    // 2, d3 = -2 and vc = -8, so edge ab answers a + ab * 2/4 = (1,0,0).
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const btVector3 bp = p - b;
    const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = p - c;
    const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const btScalar denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}
}  // namespace

namespace detail {

glm::vec3 HullAccess::ScaleOf(const Hull& h) { return glm::abs(h.transform().WorldScale()); }

btCollisionShape* HullAccess::Shape(Hull& h) {
    const glm::vec3 scale = ScaleOf(h);
    // Replacing shape_ frees the old one, so a static object still pointing at it must leave the
    // world first, as in Place. A null from MakeShape is not final: the next call tries again.
    if (!h.shape_ || h.shapeStale_ || scale != h.shapeScale_) {
        h.shape_ = h.MakeShape(scale);
        if (h.shape_) h.shape_->setUserPointer(&h);
        h.shapeScale_ = scale;
        h.shapeStale_ = false;
    }
    return h.shape_.get();
}

void HullAccess::SetCarrier(Hull& h, Body* b) {
    // The static object goes before a body takes over, or the hull would be in the world twice.
    // Clearing the carrier does not bring it back; that takes a Place.
    if (h.alone_) {
        h.world_->bullet().removeCollisionObject(h.alone_.get());
        h.alone_.reset();
    }
    h.carrier_ = Ref<Body>(b);
}

}  // namespace detail

using detail::HullAccess;

Hull::Hull() = default;

// Of the hull's own fields only the settings are copied: the copy starts outside any world, with
// no shape yet.
Hull::Hull(const Hull& other) : Component(other), trigger(other.trigger), centre(other.centre) {}

Hull::~Hull() { Drop(); }

Body* Hull::body() const { return carrier_.Get(); }

void Hull::OnEnabled() { Join(); }

void Hull::OnDisabled() { Leave(); }

void Hull::SetTrigger(bool on) {
    trigger = on;
    Reshape();
}

void Hull::SetCentre(const glm::vec3& c) {
    centre = c;
    Reshape();
}

void Hull::Reshape() {
    // Place reads this flag, so even a changed centre makes the static object again. Outside a
    // world the flag just waits for the join.
    shapeStale_ = true;
    if (!joined_) return;
    if (Body* b = carrier_.Get()) {
        BodyAccess::Rebuild(*b);
        return;
    }
    Place();
}

void Hull::Join() {
    if (joined_ || !IsAttached()) return;
    world_ = &PhysicsWorld::Of(sceneObject());
    WorldAccess::EnsureRunning();
    auto& parts = WorldAccess::Parts(*world_);
    // Set before Rebuild or Place runs: Place returns at once for a hull that has not joined.
    joined_ = true;
    id_ = parts.nextId++;
    ++parts.hulls;
    WorldAccess::Watch(transform(), true);
    Body* b = sceneObject().Find<Body>();
    if (b && BodyAccess::Joined(*b) && b->world() == world_)
        BodyAccess::Rebuild(*b);
    else
        Place();
}

// Out of its world's count, pairs and collision objects; false when it was not in one.
bool Hull::Unjoin() {
    // False on a second call, so Drop in the destructor does nothing after a Leave. world_ stays
    // set for the caller to clear.
    if (!joined_) return false;
    joined_ = false;
    --WorldAccess::Parts(*world_).hulls;
    WorldAccess::ForgetPairs(*world_, id_);
    if (alone_) {
        world_->bullet().removeCollisionObject(alone_.get());
        alone_.reset();
    }
    return true;
}

void Hull::Leave() {
    if (!Unjoin()) return;
    if (Body* b = carrier_.Get()) {
        carrier_ = nullptr;
        if (BodyAccess::Joined(*b)) BodyAccess::Rebuild(*b);
    }
    // The transform stays watched while a body on the object needs it.
    if (IsAttached()) {
        Body* b = sceneObject().Find<Body>();
        bool needed = b && BodyAccess::Joined(*b);
        // Other joined hulls count too: when one of two static hulls leaves, the other must still
        // hear of moves.
        for (Hull* h : sceneObject().FindAll<Hull>()) needed = needed || (h != this && h->joined_);
        if (!needed) WorldAccess::Watch(transform(), false);
    }
    world_ = nullptr;
}

void Hull::Drop() {
    if (!Unjoin()) return;
    if (Body* b = carrier_.Get()) BodyAccess::DropHull(*b, *this);
    carrier_ = nullptr;
    world_ = nullptr;
}

// A hull without a body: a static object where its transform (and centre) puts it. Made again
// when its shape, scale, trigger flag or layer changed; otherwise only moved.
void Hull::Place() {
    if (!joined_ || carrier_) return;
    const Transform& t = transform();
    const glm::vec3 scale = HullAccess::ScaleOf(*this);
    const int layer = Layers::Clamp(sceneObject().layer());
    // Bullet takes group and mask when an object is added, so a new layer means taking it out and
    // adding it again.
    const bool remake = !alone_ || shapeStale_ || scale != shapeScale_ || layer != layer_ || trigger != placedTrigger_;
    // The centre is scaled here because the pose carries no scale: centre (0,1,0) at scale (1,2,1)
    // sits 2 up the object's own y axis.
    const btTransform pose = detail::Pose(t.Position(), t.Rotation()) *
                             btTransform(btQuaternion::getIdentity(), detail::ToBt(centre * scale));
    btDiscreteDynamicsWorld& world = world_->bullet();
    if (!remake) {
        alone_->setWorldTransform(pose);
        // WorldParts turns off the refresh of all bounds in a step, so a moved static object needs
        // its box updated here.
        world.updateSingleAabb(alone_.get());
        return;
    }
    // Out of the world before Shape runs, which may free the shape this object still points to.
    if (alone_) world.removeCollisionObject(alone_.get());
    btCollisionShape* shape = HullAccess::Shape(*this);
    if (!shape) {
        // The hull stays joined and counted without an object; the empty alone_ makes the next
        // Place try again.
        alone_.reset();
        return;
    }
    if (!alone_) alone_ = std::make_unique<btCollisionObject>();
    alone_->setCollisionShape(shape);
    alone_->setWorldTransform(pose);
    alone_->setUserPointer(this);
    alone_->setUserIndex2(detail::kAloneHull);
    alone_->setFriction(kStaticFriction);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    alone_->setCollisionFlags(flags);
    layer_ = layer;
    placedTrigger_ = trigger;
    world.addCollisionObject(alone_.get(), static_cast<int>(Layers::Bit(layer)), static_cast<int>(Layers::MaskOf(layer)));
    WorldAccess::Added(*world_);
}

glm::vec3 Hull::NearestPoint(const glm::vec3& point) const {
    // Placing what moved first also remakes a shape whose scale changed; the shape Bullet holds
    // is never swapped here.
    PhysicsWorld::PlaceMoved();
    btCollisionShape* shape = shape_.get();
    if (!joined_ || !shape) return point;
    const Transform& t = transform();
    // Uses the cached scale, not the current one, so that the offset matches the shape it belongs
    // to.
    const btTransform pose = detail::Pose(t.Position(), t.Rotation()) *
                             btTransform(btQuaternion::getIdentity(), detail::ToBt(centre * shapeScale_));
    const btVector3 p = detail::ToBt(point);
    if (shape->isConvex()) {
        // A sphere of radius zero stands for the point, which turns the question into a distance
        // between two convex shapes. No result, or a distance of zero or less, means the point
        // touches the hull or is inside it.
        btSphereShape dot(0);
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver depth;
        btGjkPairDetector gjk(&dot, static_cast<btConvexShape*>(shape), &simplex, &depth);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA = btTransform(btQuaternion::getIdentity(), p);
        input.m_transformB = pose;
        btPointCollector result;
        gjk.getClosestPoints(input, result, nullptr);
        if (!result.m_hasResult || result.m_distance <= 0) return point;
        // The collector's point lies on B; the normal points from B to A.
        return detail::ToGlm(result.m_pointInWorld);
    }
    if (shape->isConcave()) {
        auto* mesh = static_cast<btConcaveShape*>(shape);
        // Triangles are compared in the shape's own space; the pose only turns and shifts, so
        // distances stay the same.
        const btVector3 local = pose.invXform(p);
        struct Nearest final : btTriangleCallback {
            btVector3 p, best;
            btScalar bestDistance = BT_LARGE_FLOAT;
            void processTriangle(btVector3* tri, int, int) override {
                const btVector3 q = NearestOnTriangle(p, tri[0], tri[1], tri[2]);
                const btScalar d = (q - p).length2();
                if (d < bestDistance) {
                    bestDistance = d;
                    best = q;
                }
            }
        } nearest;
        nearest.p = local;
        // With no triangles at all, this hands the asked point back.
        nearest.best = local;
        const btVector3 big(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        mesh->processAllTriangles(&nearest, -big, big);
        return detail::ToGlm(pose * nearest.best);
    }
    // Shapes neither convex nor concave, such as compounds, get no search.
    return point;
}

}  // namespace engine::physics
