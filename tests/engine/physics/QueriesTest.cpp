/*
 * Queries on the shared world are checked here against shapes whose places are known, so expected
 * distances can be worked out by hand. The fixture lays three hulls along +x, and most tests turn
 * the hulls or hits they get back into object names, in the order the query gave them, and compare
 * those. One test throws random rays at random shapes instead and compares each answer with a slow
 * walk along the ray. The last tests cover nearest points, hulls moved between queries, and layers
 * that are told not to meet.
 */
#include <gmock/gmock.h>

#include "engine/core/Random.h"
#include "engine/core/Scenes.h"
#include "engine/physics/Layers.h"
#include "engine/physics/WorldParts.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace engine::physics::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Queries : public PhysicsTest {
protected:
    PhysicsWorld& world = PhysicsWorld::Shared();
    // Keeps the query's order, so comparing the names also checks that nearer hits come first.
    static std::vector<std::string> Names(const std::vector<CastHit>& hits) {
        std::vector<std::string> out;
        for (const auto& h : hits) out.push_back(h.hull->sceneObject().name());
        return out;
    }
    static std::vector<std::string> Names(const std::vector<Hull*>& hulls) {
        std::vector<std::string> out;
        for (const auto* h : hulls) out.push_back(h->sceneObject().name());
        return out;
    }
    // Along +x: a trigger at 2, a wall on layer 3 at 4, a ball on layer 0 at 6.
    void SetUp() override {
        // The hulls keep their default size. The numbers below count on surfaces half a unit from
        // the centre, such as the wall's near face at 4 - 0.5 = 3.5.
        Static("trigger", {2, 0, 0}).SetTrigger(true);
        Static("wall", {4, 0, 0}).sceneObject().SetLayer(3);
        Static<SphereHull>("ball", {6, 0, 0});
    }
};

TEST_F(Queries, RaysHonourLayerMasksTriggersAndDistance) {
    const glm::vec3 o(0, 0, 0), x(1, 0, 0);
    struct Case {
        QueryFilter filter;
        float distance;
        std::vector<std::string> all;
    };
    // Only bit 3 is cleared in notWall, so the ball on layer 0 still passes the mask.
    const uint32_t everything = 0xFFFFFFFFu, notWall = ~(1u << 3);
    // Each row holds a layer mask, whether triggers count, a ray length and the names expected,
    // nearest first. A ray of 3.4 passes the trigger's near face at 1.5 but ends 0.1 short of the
    // wall.
    const Case cases[] = {
        {{everything, true}, 100, {"trigger", "wall", "ball"}},
        {{everything, false}, 100, {"wall", "ball"}},
        {{notWall, false}, 100, {"ball"}},
        {{1u << 3, true}, 100, {"wall"}},
        {{everything, true}, 3.4f, {"trigger"}},  // the wall's face is at 3.5
        {{0, true}, 100, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(world.CastRay(o, x, c.distance, c.filter)), c.all) << c.filter.layers << c.filter.triggers;
        // The single-hit cast must agree with the full one: empty exactly when the list is empty,
        // and otherwise equal to its first entry. The ASSERT also makes front() valid below, since
        // a hit then means a non-empty list.
        auto first = world.CastRayFirst(o, x, c.distance, c.filter);
        ASSERT_EQ(first.has_value(), !c.all.empty());
        if (first) {
            EXPECT_EQ(first->hull->sceneObject().name(), c.all.front());
        }
    }
    // The direction is five units long, yet the distance must come back in world units: 3.5, not
    // 3.5 / 5 = 0.7. The filter leaves out triggers, which makes the wall the first hit.
    auto wall = world.CastRayFirst(o, x * 5.0f, 100, {everything, false});
    ASSERT_TRUE(wall);
    EXPECT_NEAR(wall->distance, 3.5f, 1e-3f);
    EXPECT_NEAR(wall->point.x, 3.5f, 1e-3f);
    EXPECT_NEAR(wall->normal.x, -1.0f, 1e-3f);
    // Input that describes no ray must give an empty result: a zero direction, a negative length
    // or an origin that is not a number.
    EXPECT_FALSE(world.CastRayFirst(o, {0, 0, 0}, 100));  // no direction
    EXPECT_FALSE(world.CastRayFirst(o, x, -1));
    EXPECT_FALSE(world.CastRayFirst({std::nanf(""), 0, 0}, x, 10));
}

TEST_F(Queries, SphereCastsAndOverlapTests) {
    auto hit = world.CastSphereFirst({0, 0, 0}, 0.25f, {1, 0, 0}, 100, {0xFFFFFFFFu, false});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->hull->sceneObject().name(), "wall");
    // The distance is how far the sphere's centre travels, so it stops one radius before the face:
    // 3.5 - 0.25 = 3.25. The contact point still lies on the face at 3.5.
    EXPECT_NEAR(hit->distance, 3.25f, 0.02f);
    EXPECT_NEAR(hit->point.x, 3.5f, 0.02f);
    // With no filter given, triggers are included and every one of the three layers passes.
    EXPECT_THAT(Names(world.CastSphere({0, 0, 0}, 0.25f, {1, 0, 0}, 100)), ElementsAre("trigger", "wall", "ball"));

    // The gap between the wall's far face at 4.5 and the ball's edge at 5.5 is centred on 5. A
    // radius of 0.6 reaches both sides, while 0.4 stops 0.1 short of each.
    EXPECT_THAT(Names(world.SphereTest({5, 0, 0}, 0.6f)), ElementsAre("wall", "ball"));
    EXPECT_THAT(Names(world.SphereTest({5, 0, 0}, 0.4f)), IsEmpty());
    // The second argument is the full size, not half of it: the bar runs from 1.5 to 4.5 and stays
    // clear of the ball, which begins at 5.5. Read as half sizes it would reach 6 and find the
    // ball too.
    EXPECT_THAT(Names(world.BoxTest({3, 0, 0}, {3, 0.2f, 0.2f}, glm::quat(1, 0, 0, 0))), ElementsAre("trigger", "wall"));
    EXPECT_THAT(Names(world.BoxTest({3, 0, 0}, {3, 0.2f, 0.2f}, glm::quat(1, 0, 0, 0), {0xFFFFFFFFu, false})),
                ElementsAre("wall"));
    // Turned a quarter about y the bar runs along z and misses the wall at 4.
    EXPECT_THAT(Names(world.BoxTest({3.0f, 0, 0}, {2, 0.2f, 0.2f}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)))),
                IsEmpty());
}

// Whether a world point lies inside any shape of the world: boxes, spheres and capsules, alone
// or as the children of a body's compound.
bool InsideAny(btDiscreteDynamicsWorld& world, const btVector3& p) {
    // The point is taken into the shape's own frame, which undoes its turn and offset, so each
    // kind of shape can be tested as if it stood upright at the origin.
    auto inside = [&](const btCollisionShape* shape, const btTransform& pose) {
        const btVector3 l = pose.invXform(p);
        switch (shape->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE: {
                // Bullet keeps a box's extents shrunk by its collision margin; this getter adds
                // the margin back and gives the real surface.
                const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
                return btFabs(l.x()) <= h.x() && btFabs(l.y()) <= h.y() && btFabs(l.z()) <= h.z();
            }
            case SPHERE_SHAPE_PROXYTYPE: return l.length() <= static_cast<const btSphereShape*>(shape)->getRadius();
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto* c = static_cast<const btCapsuleShape*>(shape);
                // A capsule is all points within a radius of its middle segment, and the half
                // height leaves out the round caps. With half height 1 and radius 0.5, a point at
                // y = 1.4 on the axis clamps to 1 and is 0.4 away, so it is inside.
                const btScalar y = std::clamp(l.y(), -c->getHalfHeight(), c->getHalfHeight());
                return (l - btVector3(0, y, 0)).length() <= c->getRadius();
            }
            // Other shapes, such as triangle meshes, count as empty, so a test using this helper
            // must keep to the three kinds above.
            default: return false;
        }
    };
    for (int i = 0; i < world.getNumCollisionObjects(); ++i) {
        const btCollisionObject* o = world.getCollisionObjectArray()[i];
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            // A child's pose is relative to its body, hence the product of the two transforms.
            // Only one level is opened: a compound within a compound would count as empty.
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int c = 0; c < compound->getNumChildShapes(); ++c)
                if (inside(compound->getChildShape(c), o->getWorldTransform() * compound->getChildTransform(c))) return true;
        } else if (inside(shape, o->getWorldTransform())) {
            return true;
        }
    }
    return false;
}

// Rays against boxes, spheres and capsules are worked out in closed form; walking along each
// ray in small steps must find the same first entry, on turned, scaled and offset shapes,
// alone and in bodies.
TEST_F(Queries, RaysFindTheFirstEntryIntoTurnedScaledAndOffsetShapes) {
    // The row from SetUp has to go, so that rays meet only the random shapes.
    for (SceneObject* o : Scenes::Active().RootObjects()) DestroyNow(*o);
    // A fixed seed repeats the same shapes and rays on each run, so an index printed by a failure
    // can be looked up again.
    Random::Seed(3);
    for (int i = 0; i < 24; ++i) {
        Ref<SceneObject> o = SceneObject::Create("shape");
        o->transform().SetPosition({Random::Range(-5.0f, 5.0f), Random::Range(5.0f, 15.0f), Random::Range(-5.0f, 5.0f)});
        o->transform().SetEulerAngles({Random::Range(0.0f, 360.0f), Random::Range(0.0f, 360.0f), Random::Range(0.0f, 360.0f)});
        // The same factor on all three axes keeps spheres and capsules true to their form.
        o->transform().SetLocalScale(glm::vec3(Random::Range(0.5f, 2.0f)));
        switch (i % 3) {
            case 0: o->Add<BoxHull>().SetSize({Random::Range(0.2f, 2.0f), Random::Range(0.2f, 2.0f), Random::Range(0.2f, 2.0f)}); break;
            case 1: o->Add<SphereHull>().SetRadius(Random::Range(0.2f, 1.0f)); break;
            default: {
                auto& c = o->Add<CapsuleHull>();
                c.SetRadius(Random::Range(0.2f, 0.6f));
                c.SetHeight(Random::Range(0.5f, 3.0f));
                c.SetCentre({0, Random::Range(-1.0f, 1.0f), 0});
            }
        }
        // Shapes go by i % 3 and bodies by i % 2, so over 24 objects each of the six pairings
        // comes up four times.
        if (i % 2) o->Add<Body>().SetMotion(Motion::Kinematic);  // a compound when off-centre
    }
    constexpr float kStride = 0.005f;
    int hits = 0;
    for (int i = 0; i < 120; ++i) {
        const glm::vec3 from(Random::Range(-8.0f, 8.0f), Random::Range(2.0f, 18.0f), Random::Range(-8.0f, 8.0f));
        const glm::vec3 to(Random::Range(-8.0f, 8.0f), Random::Range(2.0f, 18.0f), Random::Range(-8.0f, 8.0f));
        const float length = glm::length(to - from);
        const glm::vec3 dir = (to - from) / length;
        // A ray that starts inside a shape has no entry to find; the walk would stop at 0.
        if (InsideAny(world.bullet(), detail::ToBt(from))) continue;
        // Stays negative when the walk meets nothing, as 0 would be a real distance.
        float walked = -1;
        for (float t = 0; t <= length; t += kStride)
            if (InsideAny(world.bullet(), detail::ToBt(from + dir * t))) {
                walked = t;
                break;
            }
        auto ours = world.CastRayFirst(from, dir, length);
        // Within a stride of an end the walk may see what the exact answer just misses.
        if (!ours && walked >= 0 && walked > length - kStride) continue;
        ASSERT_EQ(ours.has_value(), walked >= 0) << i << " walked " << walked;
        if (!ours) continue;
        ++hits;
        // The walk notices an entry at the first sample after it, so it may be late by up to one
        // stride; the rest is for rounding.
        EXPECT_NEAR(ours->distance, walked, kStride + 1e-3f) << i;
        EXPECT_NEAR(glm::length(ours->normal), 1.0f, 1e-4f);
        // A small step along the normal must leave the shapes and a smaller one against it must
        // enter them, which checks the hit point and the normal's direction together.
        EXPECT_FALSE(InsideAny(world.bullet(), detail::ToBt(ours->point + ours->normal * 0.01f))) << i;
        EXPECT_TRUE(InsideAny(world.bullet(), detail::ToBt(ours->point - ours->normal * 0.002f))) << i;
    }
    // Without enough real hits the loop could pass by comparing misses with misses.
    EXPECT_GT(hits, 25);
}

TEST_F(Queries, NearestPointsOnHulls) {
    Hull& ball = *SceneObject::FindNamed("ball")->Find<Hull>();
    const glm::vec3 p = ball.NearestPoint({6, 3, 0});
    EXPECT_NEAR(p.y, 0.5f, 1e-3f);
    // A point already inside comes back unchanged, so it is compared exactly.
    EXPECT_EQ(ball.NearestPoint({6, 0.1f, 0}), glm::vec3(6, 0.1f, 0));  // inside
    auto& ramp = Static<MeshHull>("ramp", {0, 0, 10});
    // The last triple names vertex 99 where there are only four, so that triangle is dropped with
    // a warning. The other two still make up the whole square.
    ramp.SetTriangles({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 2, 1, 0, 3, 2, 0, 1, 99});
    EXPECT_TRUE(Logged(LogLevel::Warning, "dropped 1 triangles"));
    // The square reaches from -1 to 1 in x, so the point at x = 3 and height 2 is drawn to its
    // edge at x = 1, y = 0.
    const glm::vec3 q = ramp.NearestPoint({3, 2, 10});
    EXPECT_NEAR(q.x, 1.0f, 1e-4f);
    EXPECT_NEAR(q.y, 0.0f, 1e-4f);
    // In the ramp's own frame this ray comes down at (0.5, 0.5), on the diagonal that the two
    // triangles share.
    EXPECT_NEAR(world.CastRayFirst({0.5f, 5, 10.5f}, {0, -1, 0}, 10)->distance, 5.0f, 1e-3f);
}

TEST_F(Queries, HullsMovedByCodeAreFoundWhereTheyAreNow) {
    SceneObject& wall = *SceneObject::FindNamed("wall");
    wall.transform().SetPosition({4, 10, 0});
    // No step runs between the move and this query, so the cast itself has to see the new place.
    EXPECT_THAT(Names(world.CastRay({0, 0, 0}, {1, 0, 0}, 100, {0xFFFFFFFFu, false})), ElementsAre("ball"));
    EXPECT_THAT(Names(world.CastRay({0, 10, 0}, {1, 0, 0}, 100)), ElementsAre("wall"));
    // A parent moved carries its child's hull along; scale stretches it.
    Ref<SceneObject> parent = SceneObject::Create("parent");
    // The parent still stands unscaled at the origin, so the wall's place relative to it is (4,
    // 10, 0).
    wall.transform().SetParent(&parent->transform(), true);
    parent->transform().SetPosition({0, -10, 0});
    parent->transform().SetLocalScale({1, 4, 1});
    auto hit = world.CastRayFirst({4, 50, 0}, {0, -1, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->hull->sceneObject().name(), "wall");
    EXPECT_NEAR(hit->point.y, 32.0f, 1e-3f);  // centre at -10 + 10 * 4, half height 2
}

TEST_F(Queries, LayersThatDoNotMeetPassThroughEachOther) {
    Floor().sceneObject().SetLayer(5);
    Body& b = Moving("b", {0, 2, -5});
    Body& ghost = Moving("ghost", {3, 2, -5});
    ghost.sceneObject().SetLayer(6);
    // Has to be set before the stepping. Both boxes start at the same height, so only the layer
    // pair explains why one rests on the floor and the other falls through.
    Layers::SetMeet(5, 6, false);
    StepSeconds(2.0f);
    EXPECT_NEAR(b.transform().Position().y, 0.5f, 0.05f);
    EXPECT_LT(ghost.transform().Position().y, -5.0f);
    // The setting is reached through static calls and is not tied to this fixture, so it is put
    // back for later tests. A failed EXPECT above does not skip this line.
    Layers::SetMeet(5, 6, true);
}

}  // namespace
}  // namespace engine::physics::test
