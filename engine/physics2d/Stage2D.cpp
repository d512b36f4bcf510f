/*
 * Answers point, circle, box and ray queries over the worlds the filter picks. Each query turns
 * away non-finite input with an empty result, then WorldsOf places whatever moved before Box2D is
 * asked. Point and shape tests go through Gather, which narrows by bounding box, filters, tests
 * exactly and sorts by depth. Rays use their own callback and sort by distance instead.
 */
#include "engine/physics2d/Stage2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics2d/World2D.h"

namespace engine::physics2d {

using detail::AreaAccess;
using detail::AreaOf;
using detail::World2D;

namespace {

bool Passes(const Area2D& c, const QueryFilter& f) {
    if (!c.IsRunning()) return false;
    if (!f.triggers && c.isTrigger()) return false;
    const SceneObject& o = c.sceneObject();
    if (!f.tag.empty() && !o.HasTag(f.tag)) return false;
    const int layer = o.layer();
    // The mask has bits for layers 0 to 31 only, so an object on any other layer passes. With
    // layers = 4 (bit 2), layer 2 passes and layer 3 does not.
    if (layer >= 0 && layer < 32 && !(f.layers & (1u << layer))) return false;
    return true;
}

void NearestFirst(std::vector<Area2D*>& found) {
    std::sort(found.begin(), found.end(), [](const Area2D* a, const Area2D* b) {
        if (a->depth() != b->depth()) return a->depth() < b->depth();
        return AreaAccess::Order(*a) < AreaAccess::Order(*b);
    });
    // An area with several fixtures, such as a polygon cut into triangles, can be found more than
    // once. Its entries share depth and order, and no two enabled areas share an order, so sorting
    // puts the repeats side by side as unique needs.
    found.erase(std::unique(found.begin(), found.end()), found.end());
}

// Gathers the colliders whose fixtures pass `test` among those whose boxes touch `box`.
// The worlds a query asks: the filter's scene's, or every one.
std::vector<World2D*> WorldsOf(const QueryFilter& filter) {
    World2D::PlaceMoved();
    if (!filter.scene) return World2D::All();
    // FindSlot, unlike the Slot call in World2D::Of, can come back empty: a scene without a world
    // simply yields no results.
    if (World2D* w = const_cast<Scene*>(filter.scene)->FindSlot<World2D>()) return {w};
    return {};
}

// QueryAABB compares bounding boxes only, so `test` makes the exact decision for each fixture,
// after the filter has passed its area.
template <class Test>
std::vector<Area2D*> Gather(const b2AABB& box, const QueryFilter& filter, Test test) {
    struct Callback final : b2QueryCallback {
        Test& test;
        const QueryFilter& filter;
        std::vector<Area2D*> found;
        Callback(Test& t, const QueryFilter& f) : test(t), filter(f) {}
        bool ReportFixture(b2Fixture* fixture) override {
            Area2D* c = AreaOf(fixture);
            if (c && Passes(*c, filter) && test(fixture)) found.push_back(c);
            // Returning true carries on to the next fixture; false would end this world's query at
            // the first one.
            return true;
        }
    } callback(test, filter);
    for (World2D* w : WorldsOf(filter)) w->world.QueryAABB(&callback, box);
    NearestFirst(callback.found);
    // A member is not moved out by a plain return, so without std::move the vector would be
    // copied.
    return std::move(callback.found);
}

bool Finite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The zeros are child indices: circles and polygons have a single child. `at` places the query
// shape, while each fixture is placed by its own body.
std::vector<Area2D*> OverlapShape(const b2Shape& shape, const b2Transform& at, const QueryFilter& filter) {
    b2AABB box;
    shape.ComputeAABB(&box, at, 0);
    return Gather(box, filter, [&](b2Fixture* f) {
        return b2TestOverlap(&shape, 0, f->GetShape(), 0, at, f->GetBody()->GetTransform());
    });
}

}  // namespace

std::vector<Area2D*> Stage2D::PointTest(const glm::vec2& p, const QueryFilter& filter) {
    if (!Finite(p)) return {};
    const b2Vec2 point(p.x, p.y);
    b2AABB box;
    // The tiny box only gives the broad search something to touch; TestPoint still checks the
    // exact point.
    box.lowerBound = point - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = point + b2Vec2(1e-4f, 1e-4f);
    return Gather(box, filter, [&](b2Fixture* f) { return f->TestPoint(point); });
}

// Does the whole search and sort, then keeps the front one, so it costs as much as PointTest.
Area2D* Stage2D::PointTestFirst(const glm::vec2& point, const QueryFilter& filter) {
    auto all = PointTest(point, filter);
    return all.empty() ? nullptr : all.front();
}

std::vector<Area2D*> Stage2D::CircleTest(const glm::vec2& centre, float radius, const QueryFilter& filter) {
    if (!Finite(centre) || !std::isfinite(radius) || radius < 0) return {};
    b2CircleShape circle;
    // A radius of zero is accepted and acts as a tiny circle; a negative one was turned away
    // above.
    circle.m_radius = std::max(radius, 1e-4f);
    b2Transform at;
    at.Set(b2Vec2(centre.x, centre.y), 0);
    return OverlapShape(circle, at, filter);
}

std::vector<Area2D*> Stage2D::BoxTest(const glm::vec2& centre, const glm::vec2& size, float angleDegrees,
                                               const QueryFilter& filter) {
    if (!Finite(centre) || !Finite(size) || !std::isfinite(angleDegrees)) return {};
    b2PolygonShape box;
    // SetAsBox wants half sizes, so (4, 2) becomes (2, 1). Signs are dropped and a zero side keeps
    // a sliver of width.
    box.SetAsBox(std::max(std::abs(size.x) / 2, 1e-3f), std::max(std::abs(size.y) / 2, 1e-3f));
    b2Transform at;
    at.Set(b2Vec2(centre.x, centre.y), glm::radians(angleDegrees));
    return OverlapShape(box, at, filter);
}

std::vector<RayHit2D> Stage2D::CastRay(const glm::vec2& origin, const glm::vec2& direction, float distance,
                                         const QueryFilter& filter) {
    if (!Finite(origin) || !Finite(direction) || !std::isfinite(distance) || distance <= 0) return {};
    const float len = glm::length(direction);
    if (len < 1e-6f) return {};
    // Normalising makes `distance` count in world units whatever the direction's length. From (0,
    // 0) along (0, 5) for 10, the ray ends at (0, 10), and a hit at fraction 0.3 reports distance
    // 3.
    const glm::vec2 dir = direction / len;
    const glm::vec2 end = origin + dir * distance;
    struct Callback final : b2RayCastCallback {
        const QueryFilter& filter;
        float distance;
        std::vector<RayHit2D> hits;
        Callback(const QueryFilter& f, float d) : filter(f), distance(d) {}
        float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
            Area2D* c = AreaOf(fixture);
            if (c && Passes(*c, filter))
                hits.push_back({c, {point.x, point.y}, {normal.x, normal.y}, fraction * distance});
            // Returning the fraction instead would shorten the ray to this hit and lose those
            // beyond it.
            return 1;  // every hit along the whole ray
        }
    } callback(filter, distance);
    for (World2D* w : WorldsOf(filter)) w->world.RayCast(&callback, b2Vec2(origin.x, origin.y), b2Vec2(end.x, end.y));
    auto& hits = callback.hits;
    std::sort(hits.begin(), hits.end(), [](const RayHit2D& a, const RayHit2D& b) { return a.distance < b.distance; });
    std::vector<RayHit2D> out;
    // The hits are sorted by now, so the first one met for a collider is its nearest, even if the
    // ray crosses several of its fixtures.
    for (const RayHit2D& h : hits)  // one hit per collider, its nearest
        if (std::none_of(out.begin(), out.end(), [&](const RayHit2D& o) { return o.collider == h.collider; }))
            out.push_back(h);
    return out;
}

std::optional<RayHit2D> Stage2D::CastRayFirst(const glm::vec2& origin, const glm::vec2& direction, float distance,
                                                const QueryFilter& filter) {
    auto hits = CastRay(origin, direction, distance, filter);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

void Stage2D::PlaceNow() { World2D::PlaceMoved(); }

// Counts areas that hold a body, across all worlds, including those whose settings gave no shape.
std::size_t Stage2D::AreaCount() {
    std::size_t n = 0;
    for (const World2D* w : World2D::All()) n += w->areas;
    return n;
}

}  // namespace engine::physics2d
