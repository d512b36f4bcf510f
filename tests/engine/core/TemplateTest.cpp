#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

using Templates = test::EngineTest;

struct Health : Component {
    int points = 3;
};

// Holds handles inside and outside its own hierarchy.
class Turret : public Behaviour {
public:
    Ref<GameObject> barrel;          // a child of the template
    Ref<Transform> self;             // the template root's transform
    Ref<Health> health;              // a component on a child
    std::vector<Ref<GameObject>> parts;
    Ref<GameObject> target;          // outside the template: must stay as it is
    int awakes = 0;

protected:
    void Awake() override { ++awakes; }
};

TEST_F(Templates, CopiesPointIntoThemselvesAndLeaveOutsideReferencesAlone) {
    Ref<GameObject> target = GameObject::Create("target");
    Ref<GameObject> tpl = GameObject::CreateTemplate("turret");
    Ref<GameObject> barrel = GameObject::Create("barrel", &tpl->transform());
    Ref<GameObject> light = GameObject::Create("light", &tpl->transform());
    light->SetActive(false);
    auto& h = barrel->AddComponent<Health>();
    h.points = 7;
    auto& t = tpl->AddComponent<Turret>();
    t.barrel = barrel;
    t.self = tpl->transform();
    t.health = h;
    t.parts = {barrel, light, target};
    t.target = target;
    tpl->transform().SetLocalPosition({1, 2, 3});

    EXPECT_FALSE(tpl->ActiveInHierarchy());
    EXPECT_TRUE(tpl->IsTemplate());
    EXPECT_EQ(tpl->scene(), nullptr);
    EXPECT_EQ(t.awakes, 0);

    Ref<GameObject> holder = GameObject::Create("holder");
    GameObject& copy = Instantiate(*tpl, &holder->transform());
    auto* ct = copy.GetComponent<Turret>();
    ASSERT_NE(ct, nullptr);
    Transform* cb = copy.transform().Find("barrel");
    Transform* cl = copy.transform().Find("light");
    ASSERT_NE(cb, nullptr);
    ASSERT_NE(cl, nullptr);

    EXPECT_EQ(ct->barrel.Get(), &cb->gameObject());
    EXPECT_EQ(ct->self.Get(), &copy.transform());
    EXPECT_EQ(ct->health.Get(), cb->gameObject().GetComponent<Health>());
    EXPECT_EQ(ct->health->points, 7);
    ASSERT_EQ(ct->parts.size(), 3u);
    EXPECT_EQ(ct->parts[0].Get(), &cb->gameObject());
    EXPECT_EQ(ct->parts[1].Get(), &cl->gameObject());
    EXPECT_EQ(ct->parts[2], target);
    EXPECT_EQ(ct->target, target);
    EXPECT_EQ(t.barrel, barrel) << "the template keeps its own handles";

    EXPECT_TRUE(copy.ActiveInHierarchy());
    EXPECT_FALSE(cl->gameObject().ActiveSelf());
    EXPECT_EQ(ct->awakes, 1);
    EXPECT_EQ(copy.transform().Parent(), &holder->transform());
    EXPECT_EQ(copy.transform().LocalPosition(), glm::vec3(1, 2, 3));
    EXPECT_NE(copy.InstanceId(), tpl->InstanceId());

    // Destroying the copy leaves the template whole; destroying the template leaves copies.
    Ref<GameObject> copyRef = copy;
    GameObject& second = Instantiate(*tpl, glm::vec3(0, 0, 9), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(second.transform().Position(), glm::vec3(0, 0, 9));
    Destroy(copy);
    Step();
    EXPECT_FALSE(copyRef);
    EXPECT_TRUE(tpl && barrel);
    Ref<Turret> secondTurret = *second.GetComponent<Turret>();
    Destroy(*tpl);
    Step();
    EXPECT_FALSE(tpl);
    ASSERT_TRUE(secondTurret);
    EXPECT_TRUE(secondTurret->barrel);
}

TEST_F(Templates, CopyingAComponentReturnsItsCounterpart) {
    Ref<GameObject> tpl = GameObject::CreateTemplate("t");
    Ref<GameObject> inner = GameObject::Create("inner", &tpl->transform());
    auto& h = inner->AddComponent<Health>();
    Health& copy = Instantiate(h);
    EXPECT_NE(&copy, &h);
    EXPECT_EQ(copy.gameObject().name(), "inner");
    EXPECT_TRUE(copy.gameObject().ActiveInHierarchy());
}

struct Unique : Component {
    std::unique_ptr<int> value = std::make_unique<int>(1);
};

TEST_F(Templates, ComponentsThatCannotBeCopiedAreLeftOutWithAWarning) {
    Ref<GameObject> tpl = GameObject::CreateTemplate("t");
    tpl->AddComponent<Unique>();
    tpl->AddComponent<Health>();
    GameObject& copy = Instantiate(*tpl);
    EXPECT_EQ(copy.GetComponent<Unique>(), nullptr);
    EXPECT_NE(copy.GetComponent<Health>(), nullptr);
    EXPECT_TRUE(Logged(LogLevel::Warning, "cannot be copied"));
}

}  // namespace
}  // namespace engine
