/*
 * Flat areas are tested here: which ones a point, shape or ray finds, when triggers report
 * overlaps, and how areas follow their objects through moves, switches and scene changes. The
 * tests build objects with one area each, query the stage through its static calls, and compare
 * object names in the order returned. Overlap events are gathered as short strings while frames
 * are stepped, since the expected reports come out during stepping. Queries, by contrast, also
 * have to answer correctly between frames.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/physics2d/BoxArea2D.h"
#include "engine/physics2d/CircleArea2D.h"
#include "engine/physics2d/Stage2D.h"
#include "engine/physics2d/PolygonArea2D.h"
#include "tests/support/Harness.h"

namespace engine::physics2d {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Colliders : public test::EngineTest {
protected:
    // The tag and place are set before the area is added, so it starts out on an object that is
    // already where it belongs.
    template <class C>
    C& Make(const char* name, glm::vec3 at, const char* tag = "") {
        Ref<SceneObject> go = SceneObject::Create(name);
        go->SetTag(tag);
        go->transform().SetPosition(at);
        return go->Add<C>();
    }
    static std::vector<std::string> Names(const std::vector<Area2D*>& found) {
        std::vector<std::string> out;
        for (auto* c : found) out.push_back(c->sceneObject().name());
        return out;
    }
};

TEST_F(Colliders, PointTestsFindOverlappingShapesNearestFirstAndHonourTags) {
    // All three shapes cover (1, 0) and differ in z: 5, -1 and 0. The farthest is made first, so
    // the expected order cannot come from the order of creation.
    Make<BoxArea2D>("background", {0, 0, 5}, "Background").SetSize({10, 10});
    Make<CircleArea2D>("point", {1, 0, -1}, "TracingPoint").SetRadius(0.5f);
    Make<PolygonArea2D>("letter", {0, 0, 0}, "Letter")
        .SetPoints({{-2, -2}, {2, -2}, {2, 2}, {0, 0.5f}, {-2, 2}});  // concave: a notch at the top
    struct Case {
        glm::vec2 point;
        std::string tag;
        std::vector<std::string> expected;
    };
    // The notch runs from (-2, 2) down to (0, 0.5) and up to (2, 2). At x = 0 the letter ends at
    // 0.5, so 1.5 is outside it; at x = -1.5 it ends at 0.5 + 1.5 * 0.75 = 1.625, so 1.5 is still
    // inside.
    const std::vector<Case> cases = {
        {{1, 0}, "", {"point", "letter", "background"}},
        {{1, 0}, "Letter", {"letter"}},
        {{0, 1.5f}, "", {"background"}},  // inside the notch
        {{-1.5f, 1.5f}, "", {"letter", "background"}},
        {{20, 20}, "", {}},
        {{1, 0}, "Nothing", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(Stage2D::PointTest(c.point, QueryFilter{.tag = c.tag, .layers = 0xFFFFFFFFu, .triggers = true})), c.expected) << c.point.x << "," << c.point.y;
    EXPECT_EQ(Stage2D::PointTestFirst({1, 0})->sceneObject().name(), "point");
}

TEST_F(Colliders, TheyFollowTheirObjectsAndLeaveWhenSwitchedOff) {
    auto& box = Make<BoxArea2D>("box", {0, 0, 0});
    EXPECT_THAT(Names(Stage2D::PointTest({0.4f, 0})), ElementsAre("box"));
    box.transform().SetPosition({5, 0, 0});
    box.transform().SetLocalScale({4, 1, 1});
    box.transform().SetEulerAngles({0, 0, 90});  // now 1 wide and 4 tall
    Stage2D::PlaceNow();
    EXPECT_THAT(Stage2D::PointTest({0.4f, 0}), IsEmpty());
    EXPECT_THAT(Names(Stage2D::PointTest({5, 1.9f})), ElementsAre("box"));
    // Without the turn the box would reach from 3 to 7 and hold this point, so the miss shows that
    // the rotation counts.
    EXPECT_THAT(Stage2D::PointTest({6.9f, 0}), IsEmpty());
    box.sceneObject().Activate(false);
    EXPECT_THAT(Stage2D::PointTest({5, 1.9f}), IsEmpty());
    // Switched back on first, so that the disabled component alone has to keep the area out of the
    // next query.
    box.sceneObject().Activate(true);
    box.SetEnabled(false);
    EXPECT_THAT(Stage2D::PointTest({5, 1.9f}), IsEmpty());
    Destroy(box.sceneObject());
    // The count is read after a step, by which time the destroyed object's area must be gone.
    Step();
    EXPECT_EQ(Stage2D::AreaCount(), 0u);
}

TEST_F(Colliders, AreaAndRayQueries) {
    Make<CircleArea2D>("near", {3, 0, 0});
    Make<BoxArea2D>("far", {6, 0, 0}).SetTrigger(true);
    // The near circle ends at 3.5, within 0.6 of the centre at 4. The far box begins at 5.5 and is
    // out of reach.
    EXPECT_THAT(Names(Stage2D::CircleTest({4, 0}, 0.6f)), ElementsAre("near"));
    EXPECT_THAT(Names(Stage2D::BoxTest({4.5f, 0}, {3, 0.2f}, 0)), ElementsAre("near", "far"));
    // Turned by 90 degrees the long side runs along y, and what is left around x = 4.5 fits in the
    // gap between 3.5 and 5.5.
    EXPECT_THAT(Stage2D::BoxTest({4.5f, 0}, {3, 0.2f}, 90), IsEmpty());

    // The direction has length 2, but distances stay in world units: the circle's edge is at 3 -
    // 0.5 = 2.5, not 1.25.
    auto hits = Stage2D::CastRay({0, 0}, {2, 0}, 10);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider->sceneObject().name(), "near");
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hits[0].normal.x, -1, 1e-3f);
    EXPECT_NEAR(hits[1].distance, 5.5f, 1e-3f);
    // Without triggers only the near circle is left.
    EXPECT_EQ(Stage2D::CastRay({0, 0}, {1, 0}, 10, {.tag = "", .layers = 0xFFFFFFFFu, .triggers = false}).size(), 1u);
    // A ray of length 2 ends half a unit before the circle's edge.
    EXPECT_FALSE(Stage2D::CastRayFirst({0, 0}, {1, 0}, 2));
    EXPECT_FALSE(Stage2D::CastRayFirst({0, 0}, {0, 0}, 10));  // no direction
}

TEST_F(Colliders, TriggersReportOverlapsBeginningAndEnding) {
    auto& zone = Make<BoxArea2D>("zone", {0, 0, 0});
    zone.SetTrigger(true);
    auto& mover = Make<CircleArea2D>("mover", {5, 0, 0});
    auto& solid = Make<CircleArea2D>("solid", {-5, 0, 0});
    std::vector<std::string> heard;
    // Each area of a pair has its own events, so one meeting is heard twice: by the zone about the
    // mover, and by the mover about the zone.
    zone.overlapBegan.Add([&](Area2D& other) { heard.push_back("zone+" + other.sceneObject().name()); });
    zone.overlapEnded.Add([&](Area2D& other) { heard.push_back("zone-" + other.sceneObject().name()); });
    mover.overlapBegan.Add([&](Area2D& other) { heard.push_back("mover+" + other.sceneObject().name()); });
    StepFrames(3);
    EXPECT_THAT(heard, IsEmpty());
    // With a radius of 0.5 the mover now covers 0 to 1 in x and overlaps the zone, which ends at
    // 0.5.
    mover.transform().SetPosition({0.5f, 0, 0});
    StepFrames(3);
    EXPECT_THAT(heard, ElementsAre("zone+mover", "mover+zone"));
    heard.clear();
    mover.transform().SetPosition({-5, 0, 0});  // onto the solid one: two solids say nothing
    StepFrames(3);
    // Only the zone listens for endings, hence a single entry.
    EXPECT_THAT(heard, ElementsAre("zone-mover"));
    (void)solid;
}

TEST_F(Colliders, AreasOfTwoScenesDoNotMeetUntilOneMovesOver) {
    Scenes::Register("Scenes/Left", [](Scene&) {});
    Scenes::Register("Scenes/Right", [](Scene&) {});
    Scene* left = Scenes::Load("Left", LoadMode::Additive);
    Scene* right = Scenes::Load("Right", LoadMode::Additive);
    ASSERT_TRUE(left && right);
    auto& zone = Make<BoxArea2D>("zone", {0, 0, 0});
    zone.SetTrigger(true);
    auto& visitor = Make<CircleArea2D>("visitor", {0, 0, 0});  // the same place
    // No frame is stepped while both are still in one scene, so no overlap can be noted before
    // they part.
    Scenes::Move(zone.sceneObject(), *left);
    Scenes::Move(visitor.sceneObject(), *right);
    std::vector<std::string> heard;
    zone.overlapBegan.Add([&](Area2D& other) { heard.push_back("zone+" + other.sceneObject().name()); });
    zone.overlapEnded.Add([&](Area2D& other) { heard.push_back("zone-" + other.sceneObject().name()); });
    StepFrames(3);
    EXPECT_THAT(heard, IsEmpty());
    // Queries ask one scene, or all of them.
    EXPECT_THAT(Names(Stage2D::PointTest({0, 0}, {.tag = "", .layers = 0xFFFFFFFFu, .triggers = true, .scene = left})),
                ElementsAre("zone"));
    EXPECT_THAT(Names(Stage2D::PointTest({0, 0})), ElementsAre("zone", "visitor"));
    Scenes::Move(visitor.sceneObject(), *left);
    StepFrames(2);
    EXPECT_THAT(heard, ElementsAre("zone+visitor"));
    // The overlap ends here without an ending event, although the zone has a listener for it. Code
    // that pairs beginnings with endings cannot count on one when an area changes scene.
    Scenes::Move(visitor.sceneObject(), *right);
    StepFrames(2);
    EXPECT_THAT(heard, ElementsAre("zone+visitor"));  // taken away quietly
    Scenes::Unload(*left);
    EXPECT_THAT(Names(Stage2D::PointTest({0, 0})), ElementsAre("visitor"));
    // Unloading the left scene took the zone's area with it; only the visitor in the right scene
    // remains.
    EXPECT_EQ(Stage2D::AreaCount(), 1u);
}

TEST_F(Colliders, OnlyMovedAreasArePlacedAgainAndChildrenFollowTheirParents) {
    Ref<SceneObject> parent = SceneObject::Create("parent");
    auto& child = Make<BoxArea2D>("child", {0, 0, 0});
    child.transform().SetParent(&parent->transform(), true);
    parent->transform().SetPosition({10, 0, 0});
    // Placing is not asked for here, so the query has to pick up the parent's move itself. The box
    // now covers 9.5 to 10.5.
    EXPECT_THAT(Names(Stage2D::PointTest({10.2f, 0})), ElementsAre("child"));
    // At size 4 the box covers 8 to 12. Its transform has not changed, so a check for movement
    // alone would leave the old shape in place.
    child.SetSize({4, 1});  // reshaped without moving
    EXPECT_THAT(Names(Stage2D::PointTest({11.8f, 0})), ElementsAre("child"));
}

TEST_F(Colliders, ShapesWithoutAreaAreRefusedWithoutHarm) {
    auto& poly = Make<PolygonArea2D>("flat", {0, 0, 0});
    // Three points on one line enclose nothing. The shape is refused with a warning, and even a
    // point on that line finds no area.
    poly.SetPoints({{0, 0}, {1, 0}, {2, 0}});
    Stage2D::PlaceNow();
    EXPECT_TRUE(Logged(LogLevel::Warning, "without area"));
    EXPECT_THAT(Stage2D::PointTest({1, 0}), IsEmpty());
    Make<BoxArea2D>("zero", {0, 0, 0}).SetSize({0, 0});
    EXPECT_THAT(Stage2D::PointTest({std::nanf(""), 0}), IsEmpty());
    // Nothing is expected of this call but that it returns with a zero-sized box present.
    Stage2D::PlaceNow();
}

}  // namespace
}  // namespace engine::physics2d
