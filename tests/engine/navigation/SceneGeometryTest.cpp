/*
 * Bakes walk meshes from the objects of a scene and checks which of them count. The fixture
 * registers a gatherer that turns marked objects with a Block into boxes; the tests place boxes,
 * mark them or a parent with WalkSurface, and then gather or bake the active scene. Boxes that
 * must be left out are placed across the route, so one taken by mistake would change it as well as
 * the triangle count.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/Transform.h"
#include "engine/navigation/SceneGeometry.h"
#include "engine/navigation/WalkSurface.h"
#include "tests/support/Harness.h"

namespace engine::navigation {
namespace {

// Stands in for a module that owns geometry: a box the size of its object's scale.
class Block : public Component {};

class SceneBaking : public engine::test::EngineTest {
protected:
    SceneBaking() {
        SceneGeometry::AddGatherer("blocks", [](const Scene& scene, WalkGeometry& g) {
            SceneGeometry::ForEachMarked(scene, [&](SceneObject& o, Area area) {
                // Furniture and alone carry a mark but no Block, so they pass their mark on
                // without adding a box of their own.
                if (o.Find<Block>()) g.AddBox(o.transform().Position(), o.transform().WorldScale(), area);
            });
        });
    }
    // The list of gatherers outlives the fixture, so the entry has to be removed by the name it
    // was added under.
    ~SceneBaking() override { SceneGeometry::RemoveGatherer("blocks"); }

    SceneObject& Box(const char* name, glm::vec3 at, glm::vec3 size, Transform* parent = nullptr) {
        Ref<SceneObject> o = SceneObject::Create(name, parent);
        o->transform().SetPosition(at);
        // Sets the local scale while the gatherer reads the world scale. The two agree because the
        // parents used here are unscaled.
        o->transform().SetLocalScale(size);
        o->Add<Block>();
        return *o;
    }
};

TEST_F(SceneBaking, MarkedObjectsAreBakedWithTheAreaOfTheirNearestMark) {
    Box("floor", {0, -0.25f, 0}, {20, 0.5f, 20}).Add<WalkSurface>();
    Ref<SceneObject> furniture = SceneObject::Create("furniture");
    furniture->Add<WalkSurface>().area = kNotWalkable;
    Box("wall", {0, 1, 0}, {8, 2, 1}, &furniture->transform());
    Box("unmarked", {0, 1, 6}, {20, 2, 1});  // would close the floor off at z = 6
    Box("switched off", {0, 1, -3}, {20, 2, 1}, &furniture->transform()).Activate(false);
    Ref<SceneObject> alone = SceneObject::Create("alone");
    alone->Add<WalkSurface>().includeChildren = false;
    Box("not included", {0, 1, 3}, {20, 2, 1}, &alone->transform());
    // An area of 40 is out of range. The box is left out and the bake goes on without it.
    Box("bad area", {0, 1, -7}, {20, 2, 1}).Add<WalkSurface>().area = 40;

    const WalkGeometry g = SceneGeometry::Gather(Scenes::Active());
    // A box has 12 triangles, so two boxes make 24.
    EXPECT_EQ(g.TriangleCount(), 24u);  // the floor and the wall
    auto mesh = SceneGeometry::BakeInto(Scenes::Active());
    ASSERT_TRUE(mesh.ok()) << mesh.error();
    EXPECT_EQ(WalkMesh::Of(Scenes::Active()), mesh->get());
    const Route route = (*mesh)->PlanRoute({0, 0, -8}, {0, 0, 8});
    EXPECT_EQ(route.state, RouteState::Complete);
    bool roundTheWall = false;
    // The wall reaches from x = -4 to 4. A corner beyond that shows that the wall was baked, as
    // the way would otherwise run straight along x = 0.
    for (const glm::vec3& c : (*mesh)->Corners(route)) roundTheWall = roundTheWall || std::abs(c.x) > 4;
    EXPECT_TRUE(roundTheWall);
}

TEST_F(SceneBaking, ASceneWithNothingMarkedKeepsItsMeshAndSaysWhy) {
    Box("floor", {0, -0.25f, 0}, {20, 0.5f, 20}).Add<WalkSurface>();
    auto first = SceneGeometry::BakeInto(Scenes::Active());
    ASSERT_TRUE(first.ok());
    Destroy(*SceneObject::FindNamed("floor"));
    Step();
    auto second = SceneGeometry::BakeInto(Scenes::Active());
    ASSERT_FALSE(second.ok());
    EXPECT_NE(second.error().find("no triangles"), std::string::npos) << second.error();
    // A failed bake leaves the scene's earlier mesh in place.
    EXPECT_EQ(WalkMesh::Of(Scenes::Active()), first->get());
}

}  // namespace
}  // namespace engine::navigation
