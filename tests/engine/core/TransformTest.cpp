/*
 * Checks the world pose that transforms cache: when it goes stale, who is told, and what a copy
 * keeps. A change sends one notice and then stays silent until the pose is read again, so the
 * tests call Position() on purpose before a change they expect to hear. Notices arrive by two
 * ways, the virtual hooks that Box overrides and a watcher function registered with Transform.
 * Positions are whole units, so the expected values can be added up by hand.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using Transforms = test::EngineTest;

// Compares each axis by itself, so a failure names the axis. The slack is needed because a turn by
// 90 degrees leaves small rounding errors where zeros are expected.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A transform subtype as a UI element's rectangle is one: it has state of its own and
// writes down every notice it hears.
class Box : public Transform {
public:
    glm::vec2 size{0.0f};
    // Null until a test sets it, so notices heard while the object is being created are dropped.
    std::vector<std::string>* trace = nullptr;

protected:
    void Note(const std::string& what) {
        if (trace) trace->push_back(name() + " " + what);
    }
    void OnPoseChanged() override { Note("pose"); }
    void OnParentChanged() override { Note("parent"); }
    void OnChildrenChanged() override { Note("children"); }
};

TEST_F(Transforms, CachedWorldValuesFollowEveryAncestorChange) {
    std::vector<Transform*> chain{&SceneObject::Create("0")->transform()};
    for (int i = 1; i < 8; ++i) {
        // The handle that Create returns ends with this statement, but the object lives on without
        // it, so the raw pointers in the chain stay usable. Objects 1 to 7 each sit one unit along
        // +X from their parent, which puts the leaf at 7.
        chain.push_back(&SceneObject::Create(std::to_string(i), chain.back())->transform());
        chain.back()->SetLocalPosition({1, 0, 0});
    }
    Transform& leaf = *chain.back();
    ExpectNear(leaf.Position(), {7, 0, 0});
    // Taken after a read, so the count starts from a pose that is up to date.
    const uint64_t seen = leaf.ChangeCount();
    ExpectNear(leaf.Position(), {7, 0, 0});
    EXPECT_EQ(leaf.ChangeCount(), seen) << "reading changes nothing";

    chain[0]->SetEulerAngles({0, 90, 0});  // +X turns to -Z
    ExpectNear(leaf.Position(), {0, 0, -7});
    EXPECT_EQ(leaf.ChangeCount(), seen + 1);
    // The scale at index 3 doubles the steps of its descendants and step 5 becomes zero: 3 units
    // up to index 3, then 2 + 0 + 2 + 2 for indices 4 to 7, makes 9 along -Z.
    chain[3]->SetLocalScale({2, 2, 2});
    chain[5]->SetLocalPosition({0, 0, 0});  // two changes before one read count once
    ExpectNear(leaf.Position(), {0, 0, -9});
    ExpectNear(leaf.WorldScale(), {2, 2, 2});
    EXPECT_EQ(leaf.ChangeCount(), seen + 2);
    ExpectNear(chain[2]->Position(), {0, 0, -2});  // above the changes: untouched

    leaf.SetParent(nullptr, true);  // keeps its world pose under no parent
    ExpectNear(leaf.Position(), {0, 0, -9});
    ExpectNear(leaf.LocalPosition(), {0, 0, -9});
    chain[0]->SetPosition({100, 0, 0});
    ExpectNear(leaf.Position(), {0, 0, -9});
    // Index 6 lies 3 + 2 + 0 + 2 = 7 units from the root, still turned to -Z and now starting from
    // x = 100.
    ExpectNear(chain[6]->Position(), {100, 0, -7});
}

TEST_F(Transforms, ASubtypeHearsItsOwnItsParentsAndItsChildrensChanges) {
    std::vector<std::string> trace;
    auto make = [&](const char* name, Transform* parent) -> Box& {
        // The cast holds because CreateWith<Box> gives the object a Box as its transform.
        auto& box = static_cast<Box&>(SceneObject::CreateWith<Box>(name, parent)->transform());
        box.trace = &trace;
        box.Position();  // read, so the next change is heard
        return box;
    };
    Box& root = make("root", nullptr);
    Box& a = make("a", &root);
    Box& b = make("b", &root);
    Box& c = make("c", &a);
    EXPECT_THAT(trace, ElementsAre("root children", "root children", "a children"));
    trace.clear();

    root.SetLocalPosition({1, 0, 0});
    // Parents come before their children and siblings follow in child order, so c, below a, is
    // told before b.
    EXPECT_THAT(trace, ElementsAre("root pose", "a pose", "c pose", "b pose"));
    trace.clear();
    root.SetLocalPosition({2, 0, 0});
    EXPECT_THAT(trace, ElementsAre()) << "nothing read since the last change";
    c.Position();
    b.Position();
    trace.clear();

    c.SetParent(&b, false);
    // Neither a nor b moved, so they hear only that their children changed, the old parent before
    // the new one.
    EXPECT_THAT(trace, ElementsAre("c pose", "c parent", "a children", "b children"));
    trace.clear();
    b.SetIndexInParent(0);
    // Reordering siblings changes no pose and no parent, so b itself hears nothing.
    EXPECT_THAT(trace, ElementsAre("root children"));
    trace.clear();
    // Takes effect at once, without a step, and b is told because c was moved under it above.
    DestroyNow(c.sceneObject());
    EXPECT_THAT(trace, ElementsAre("b children"));
}

TEST_F(Transforms, ACopyKeepsTheTransformSubtypeAndItsState) {
    Ref<SceneObject> tpl = SceneObject::CreateTemplate("tpl");
    Ref<SceneObject> panel = SceneObject::CreateWith<Box>("panel", &tpl->transform());
    auto& box = static_cast<Box&>(panel->transform());
    box.size = {30, 40};
    box.SetLocalPosition({1, 2, 3});

    SceneObject& copy = Copy(*tpl);
    // A checked cast, as the copy's real type is in question here; a static_cast would accept a
    // plain Transform.
    auto* copied = dynamic_cast<Box*>(copy.transform().Child(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &box);
    EXPECT_EQ(copied->size, glm::vec2(30, 40));
    ExpectNear(copied->LocalPosition(), {1, 2, 3});
    copy.transform().SetPosition({10, 0, 0});
    ExpectNear(copied->Position(), {11, 2, 3});
    ExpectNear(box.Position(), {1, 2, 3});
}

// A module that mirrors poses watches the transforms it mirrors and hears each change made
// by code once, until it reads the pose again.
std::vector<std::string>* watchTrace = nullptr;
// Gets nothing but the transform, so it finds the running test's list through the global pointer
// and does nothing while that is null.
void NoteWatched(Transform& t) {
    if (watchTrace) watchTrace->push_back(t.sceneObject().name());
}

TEST_F(Transforms, WatchersHearChangesOfTheTransformsTheyWatchOnceUntilRead) {
    // Static, so the watcher is registered once per process and a repeated run of this test uses
    // the same number again.
    static const int watcher = Transform::AddPoseWatcher(&NoteWatched);
    ASSERT_GE(watcher, 0);
    std::vector<std::string> heard;
    watchTrace = &heard;
    Ref<SceneObject> parent = SceneObject::Create("parent");
    Ref<SceneObject> child = SceneObject::Create("child", &parent->transform());
    Ref<SceneObject> other = SceneObject::Create("other");
    child->transform().Watch(watcher, true);
    EXPECT_TRUE(child->transform().IsWatchedBy(watcher));
    EXPECT_FALSE(parent->transform().IsWatchedBy(watcher));

    other->transform().SetPosition({1, 0, 0});
    EXPECT_TRUE(heard.empty());  // not watched
    child->transform().SetLocalPosition({1, 0, 0});
    child->transform().SetLocalRotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
    EXPECT_THAT(heard, ElementsAre("child"));  // once until read
    (void)child->transform().Position();
    parent->transform().SetPosition({0, 5, 0});  // an ancestor moves it too
    EXPECT_THAT(heard, ElementsAre("child", "child"));
    (void)child->transform().Position();
    Ref<SceneObject> newParent = SceneObject::Create("newParent");
    // Without keeping the world pose, the child's local (1, 0, 0) now counts from the new parent
    // at the origin. It moves from (1, 5, 0) to (1, 0, 0), which is a change to report.
    child->transform().SetParent(&newParent->transform(), false);
    EXPECT_THAT(heard, ElementsAre("child", "child", "child"));

    child->transform().Watch(watcher, false);
    child->transform().SetPosition({3, 3, 3});
    EXPECT_EQ(heard.size(), 3u);
    // The list is a local variable, so the pointer must be cleared before it goes out of scope, or
    // a later notice would write to a dead vector.
    watchTrace = nullptr;
}

}  // namespace
}  // namespace engine
