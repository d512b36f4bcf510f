/*
 * Checks what copying a template gives: a template is an inactive object outside any scene, and
 * its copy is a live one. The tests build a small hierarchy under a template, fill its components
 * with handles and values, call Copy, and compare the result with the original. Handles are
 * compared by address with objects found by walking the copy, because a handle still pointing into
 * the template would name an object with the same name and values. The later tests cover
 * components that cannot be copied and a copy begun inside another.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

using Templates = test::EngineTest;

struct Health : Component {
    // The default differs from the 7 set in the first test, so a copy built afresh instead of from
    // the original would show up as 3.
    int points = 3;
};

// Holds handles inside and outside its own hierarchy.
class Turret : public Component {
public:
    Ref<SceneObject> barrel;          // a child of the template
    Ref<Transform> self;             // the template root's transform
    Ref<Health> health;              // a component on a child
    std::vector<Ref<SceneObject>> parts;
    Ref<SceneObject> target;          // outside the template: must stay as it is
    // Stays 0 on the template, so a copy that reads 1 has had OnCreated run on it exactly once.
    int awakes = 0;

protected:
    void OnCreated() override { ++awakes; }
};

TEST_F(Templates, CopiesPointIntoThemselvesAndLeaveOutsideReferencesAlone) {
    Ref<SceneObject> target = SceneObject::Create("target");
    Ref<SceneObject> tpl = SceneObject::CreateTemplate("turret");
    Ref<SceneObject> barrel = SceneObject::Create("barrel", &tpl->transform());
    Ref<SceneObject> light = SceneObject::Create("light", &tpl->transform());
    // Switched off on its own, apart from the inactive template above it. The copy's root becomes
    // active, but this child has to stay off.
    light->Activate(false);
    auto& h = barrel->Add<Health>();
    h.points = 7;
    auto& t = tpl->Add<Turret>();
    t.barrel = barrel;
    t.self = tpl->transform();
    t.health = h;
    // Two handles inside the hierarchy and one outside, in the same vector: each element has to be
    // judged by itself, not the vector as a whole.
    t.parts = {barrel, light, target};
    t.target = target;
    tpl->transform().SetLocalPosition({1, 2, 3});

    EXPECT_FALSE(tpl->IsActive());
    EXPECT_TRUE(tpl->IsTemplate());
    EXPECT_EQ(tpl->scene(), nullptr);
    EXPECT_EQ(t.awakes, 0);

    Ref<SceneObject> holder = SceneObject::Create("holder");
    SceneObject& copy = Copy(*tpl, &holder->transform());
    auto* ct = copy.Find<Turret>();
    ASSERT_NE(ct, nullptr);
    Transform* cb = copy.transform().FindChild("barrel");
    Transform* cl = copy.transform().FindChild("light");
    ASSERT_NE(cb, nullptr);
    ASSERT_NE(cl, nullptr);

    EXPECT_EQ(ct->barrel.Get(), &cb->sceneObject());
    EXPECT_EQ(ct->self.Get(), &copy.transform());
    EXPECT_EQ(ct->health.Get(), cb->sceneObject().Find<Health>());
    EXPECT_EQ(ct->health->points, 7);
    ASSERT_EQ(ct->parts.size(), 3u);
    EXPECT_EQ(ct->parts[0].Get(), &cb->sceneObject());
    EXPECT_EQ(ct->parts[1].Get(), &cl->sceneObject());
    EXPECT_EQ(ct->parts[2], target);
    EXPECT_EQ(ct->target, target);
    EXPECT_EQ(t.barrel, barrel) << "the template keeps its own handles";

    EXPECT_TRUE(copy.IsActive());
    EXPECT_FALSE(cl->sceneObject().IsSwitchedOn());
    EXPECT_EQ(ct->awakes, 1);
    EXPECT_EQ(copy.transform().Parent(), &holder->transform());
    EXPECT_EQ(copy.transform().LocalPosition(), glm::vec3(1, 2, 3));
    EXPECT_NE(copy.Id(), tpl->Id());

    // Destroying the copy leaves the template whole; destroying the template leaves copies.
    Ref<SceneObject> copyRef = copy;
    // The quaternion takes w first, so (1, 0, 0, 0) means no rotation. The position given here
    // replaces the template's (1, 2, 3).
    SceneObject& second = Copy(*tpl, glm::vec3(0, 0, 9), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(second.transform().Position(), glm::vec3(0, 0, 9));
    Destroy(copy);
    // Handles are looked at only after a step, so the test does not depend on the moment within
    // the frame at which a destroyed object goes away.
    Step();
    EXPECT_FALSE(copyRef);
    EXPECT_TRUE(tpl && barrel);
    Ref<Turret> secondTurret = *second.Find<Turret>();
    Destroy(*tpl);
    Step();
    EXPECT_FALSE(tpl);
    ASSERT_TRUE(secondTurret);
    // Had this handle still pointed at the template's barrel, it would be empty by now, since that
    // barrel went with the template.
    EXPECT_TRUE(secondTurret->barrel);
}

TEST_F(Templates, CopyingAComponentReturnsItsCounterpart) {
    Ref<SceneObject> tpl = SceneObject::CreateTemplate("t");
    Ref<SceneObject> inner = SceneObject::Create("inner", &tpl->transform());
    auto& h = inner->Add<Health>();
    Health* copy = Copy(h);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &h);
    EXPECT_EQ(copy->sceneObject().name(), "inner");
    // Active although the component it was copied from sits under an inactive template.
    EXPECT_TRUE(copy->sceneObject().IsActive());
}

struct Unique : Component {
    // A unique_ptr member deletes the implicit copy constructor, which is what makes this
    // component impossible to copy.
    std::unique_ptr<int> value = std::make_unique<int>(1);
};

TEST_F(Templates, ComponentsThatCannotBeCopiedAreLeftOutWithAWarning) {
    Ref<SceneObject> tpl = SceneObject::CreateTemplate("t");
    tpl->Add<Unique>();
    tpl->Add<Health>();
    SceneObject& copy = Copy(*tpl);
    EXPECT_EQ(copy.Find<Unique>(), nullptr);
    EXPECT_NE(copy.Find<Health>(), nullptr);
    EXPECT_TRUE(Logged(LogLevel::Warning, "cannot be copied"));
}


TEST_F(Templates, CopyingAComponentThatCannotBeCopiedSaysSoAndStillCopiesTheRest) {
    Ref<SceneObject> tpl = SceneObject::CreateTemplate("t");
    auto& unique = tpl->Add<Unique>();
    tpl->Add<Health>();
    // There is no counterpart to hand back, so the result is null and callers have to check it.
    EXPECT_EQ(Copy(unique), nullptr);
    EXPECT_TRUE(Logged(LogLevel::Warning, "cannot be copied"));
    // The next copy tracks its own handles: the failed one left no tracker behind.
    Ref<SceneObject> other = SceneObject::CreateTemplate("other");
    Health* h = Copy(other->Add<Health>());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->sceneObject().name(), "other");
}

// Copies another hierarchy while its own copy is being attached.
struct Spawner : Component {
    Ref<SceneObject> other;
    Ref<SceneObject> made;
protected:
    void OnCreated() override {
        // Does not run on the template itself. On a copy, the handle has already been carried
        // over, so the inner Copy starts before the outer one has returned.
        if (other) made = &Copy(*other);
    }
};

TEST_F(Templates, ACopyMadeWhileAnotherIsAttachedDoesNotConfuseTheirParts) {
    Ref<SceneObject> otherTpl = SceneObject::CreateTemplate("other");
    otherTpl->Add<Health>();
    Ref<SceneObject> tpl = SceneObject::CreateTemplate("spawner");
    auto& spawner = tpl->Add<Spawner>();
    spawner.other = otherTpl;
    // The other template carries a Health too. If the inner copy overwrote what the outer one
    // keeps track of, Copy could return the Health on the object named "other".
    auto& health = tpl->Add<Health>();
    Health* copied = Copy(health);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->sceneObject().name(), "spawner");
    Spawner* s = copied->Find<Spawner>();
    ASSERT_NE(s, nullptr);
    // Shows that the inner copy really took place; without it the checks above would prove
    // nothing.
    ASSERT_TRUE(s->made);
    EXPECT_EQ(s->made->name(), "other");
}

}  // namespace
}  // namespace engine
