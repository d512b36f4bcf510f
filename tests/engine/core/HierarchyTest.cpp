/*
 * Checks how the transform tree turns local poses into world poses and back, what reparenting
 * preserves, which parent links are refused, and how children, named objects and components are
 * looked up. All tests but the Euler round trip build a small tree with SceneObject::Create and
 * assert on it without stepping a frame, so changes to a pose, a parent or the active state have
 * to show at once.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

using Hierarchy = test::EngineTest;

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(Hierarchy, WorldPoseComposesParentRotationScaleAndPosition) {
    Ref<SceneObject> parent = SceneObject::Create("parent");
    Ref<SceneObject> child = SceneObject::Create("child", &parent->transform());
    Transform& p = parent->transform();
    Transform& c = child->transform();
    p.SetPosition({10, 0, 0});
    p.SetEulerAngles({0, 90, 0});  // +Z turns to +X
    p.SetLocalScale({2, 2, 2});
    c.SetLocalPosition({0, 0, 1});
    // The local offset (0,0,1) is scaled to (0,0,2), turned to (2,0,0), then added to the parent's
    // (10,0,0), which gives (12,0,0).
    ExpectNear(c.Position(), {12, 0, 0});
    ExpectNear(c.Forward(), {1, 0, 0});
    ExpectNear(c.WorldScale(), {2, 2, 2});
    // Setting a world position runs the chain backwards: the offset from the parent is (0,0,-4),
    // undoing the turn gives (4,0,0), and dividing by the scale of 2 leaves (2,0,0).
    c.SetPosition({10, 0, -4});
    ExpectNear(c.LocalPosition(), {2, 0, 0});
    ExpectNear(c.PointToLocal(c.Position()), {0, 0, 0});
}

TEST_F(Hierarchy, SetParentKeepsWorldPoseOrLocalValues) {
    Ref<SceneObject> parent = SceneObject::Create("parent");
    parent->transform().SetPosition({5, 0, 0});
    parent->transform().SetEulerAngles({0, 0, 90});
    for (bool stays : {true, false}) {
        Ref<SceneObject> go = SceneObject::Create("go");
        go->transform().SetPosition({1, 2, 3});
        ASSERT_TRUE(go->transform().SetParent(&parent->transform(), stays));
        if (stays) {
            ExpectNear(go->transform().Position(), {1, 2, 3});
            // The parent is turned by 90 degrees, so an unchanged world rotation means the new
            // local rotation cancels that turn.
            ExpectNear(go->transform().EulerAngles(), {0, 0, 0});
        } else {
            ExpectNear(go->transform().LocalPosition(), {1, 2, 3});
        }
        EXPECT_EQ(go->scene(), parent->scene());
    }
}

TEST_F(Hierarchy, RefusesCyclesAndKeepsSiblingOrder) {
    Ref<SceneObject> root = SceneObject::Create("root");
    std::vector<Ref<SceneObject>> kids;
    for (const char* n : {"a", "b", "c"}) kids.push_back(SceneObject::Create(n, &root->transform()));
    // A parent from below root would close a loop, so the call returns false and root stays
    // without a parent.
    EXPECT_FALSE(root->transform().SetParent(&kids[0]->transform()));
    EXPECT_EQ(root->transform().Parent(), nullptr);

    kids[2]->transform().MoveToFirst();
    kids[0]->transform().SetIndexInParent(99);  // clamped to the end
    std::vector<std::string> order;
    for (size_t i = 0; i < root->transform().ChildCount(); ++i) order.push_back(root->transform().Child(i)->sceneObject().name());
    // From a, b, c the first move gives c, a, b, and the second sends a to the end.
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(kids[1]->transform().IndexInParent(), 1u);
}

TEST_F(Hierarchy, FindsChildrenByNameAndPathAndObjectsBySceneWideName) {
    Ref<SceneObject> root = SceneObject::Create("ui");
    Ref<SceneObject> panel = SceneObject::Create("panel", &root->transform());
    Ref<SceneObject> button = SceneObject::Create("ok", &panel->transform());
    button->SetTag("Button");
    EXPECT_EQ(root->transform().FindChild("panel"), &panel->transform());
    EXPECT_EQ(root->transform().FindChild("panel/ok"), &button->transform());
    EXPECT_EQ(root->transform().FindChild("ok"), nullptr) << "Find looks at direct children only";
    EXPECT_EQ(root->transform().FindDescendant("ok"), &button->transform());
    EXPECT_EQ(root->transform().FindChild("panel/missing"), nullptr);
    EXPECT_EQ(SceneObject::FindNamed("ok"), button.Get());
    EXPECT_EQ(SceneObject::FindNamed("ui/panel/ok"), button.Get());
    EXPECT_EQ(SceneObject::FindTagged("Button"), button.Get());
    panel->Activate(false);
    EXPECT_EQ(SceneObject::FindNamed("ok"), nullptr) << "inactive objects are not found";
    EXPECT_EQ(root->transform().FindChild("panel/ok"), &button->transform()) << "but a transform finds them";
}

TEST_F(Hierarchy, EulerAnglesRoundTrip) {
    const glm::vec3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 200, 300}, {350, 10, 5}, {90, 30, 0}};
    for (const glm::vec3& e : cases) {
        const glm::quat q = Transform::FromEuler(e);
        const glm::quat back = Transform::FromEuler(Transform::ToEuler(q));
        // q and -q stand for the same rotation, so the absolute dot product is compared with 1.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-4f) << e.x << "," << e.y << "," << e.z;
        // At 90 degrees about X the other two angles share an axis, so many triples give one
        // rotation and only the quaternions can be compared.
        if (e.x != 90) ExpectNear(Transform::ToEuler(q), e, 1e-2f);
    }
}

TEST_F(Hierarchy, ComponentsAreFoundOnObjectsChildrenAndParents) {
    struct Marker : Component {};
    Ref<SceneObject> root = SceneObject::Create("root");
    Ref<SceneObject> hidden = SceneObject::Create("hidden", &root->transform());
    Ref<SceneObject> leaf = SceneObject::Create("leaf", &hidden->transform());
    auto& m = leaf->Add<Marker>();
    EXPECT_EQ(root->FindBelow<Marker>(), &m);
    EXPECT_EQ(m.Find<Transform>(), &leaf->transform());
    // The search upwards starts at the object itself, so leaf's own transform is found before
    // those of its parents.
    EXPECT_EQ(leaf->FindAbove<Transform>(), &leaf->transform());
    hidden->Activate(false);
    EXPECT_EQ(root->FindBelow<Marker>(), nullptr);
    // Passing true also searches inactive objects; leaf is one here because its parent is switched
    // off.
    EXPECT_EQ(root->FindBelow<Marker>(true), &m);
    EXPECT_EQ(FindInScenes<Marker>(), nullptr);
    EXPECT_EQ(FindAllInScenes<Marker>(true).size(), 1u);
}

}  // namespace
}  // namespace engine
