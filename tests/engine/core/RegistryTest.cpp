/*
 * Checks the type registry behind components: creation and field access by name, lookup by class,
 * base or interface, handles to interfaces, and copying of whole hierarchies. The small types in
 * regtest each stand for one case, such as a declared component, an undeclared one, a record
 * holding a handle, a custom Clone and a type that cannot be copied. The tests then find, change,
 * copy or destroy them through SceneObject and ComponentType.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "tests/support/Harness.h"

namespace regtest {

// Something several component types offer without sharing a base.
class Damageable {
public:
    virtual ~Damageable() = default;
    virtual void Hit(int amount) = 0;
};

// Has two bases, so its Damageable part generally lies at another address than its Component part;
// that is why the tests cast before comparing interface pointers.
class Crate : public engine::Component, public Damageable {
public:
    int strength = 10;
    std::string label = "crate";
    glm::vec3 size{1.0f};
    void Hit(int amount) override { strength -= amount; }
};
// The order of the names here is the order in which Fields() and VisitFields report them.
ENGINE_COMPONENT(Crate, strength, label, size);

// Left undeclared on purpose: it can be added and found by type, but not by name.
class Lamp : public engine::Component {
public:
    float brightness = 1.0f;
};

// A record shared by reference that points back into its own hierarchy.
struct Aim {
    engine::Ref<engine::SceneObject> at;
    int tries = 0;
};
// Lists the record's fields, which lets a copy reach the handle in at and point it into the new
// hierarchy.
ENGINE_FIELDS(Aim, at, tries);

class Launcher : public engine::Component {
public:
    std::shared_ptr<Aim> aim;
    std::shared_ptr<std::string> note;  // holds no handle: copies keep sharing it
};
ENGINE_COMPONENT(Launcher, aim, note);

// Copies itself in its own way, as a state machine does.
class Rebuilt : public engine::Component, public Damageable {
public:
    int n = 0;
    void Hit(int amount) override { n -= amount; }
    // Builds a fresh component and carries over n only, so the copying test can tell whether this
    // override took part.
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<Rebuilt>();
        copy->n = n;
        return copy;
    }
};

class Watcher : public engine::Component {
public:
    int seen = 0;
    // Declaring the deleted copy constructor suppresses the implicit default one, which adding the
    // component needs.
    Watcher() = default;
    Watcher(const Watcher&) = delete;
};

}  // namespace regtest

namespace engine {
namespace {

using namespace regtest;
using Registry = test::EngineTest;

TEST_F(Registry, DeclaredTypesAreMadeByNameAndTheirFieldsReadAndWrittenByName) {
    const ComponentType* type = ComponentType::Find("Crate");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, &ComponentType::Of<Crate>());
    EXPECT_EQ(ComponentType::Find("Lamp"), nullptr) << "only declared names are found by name";

    ASSERT_EQ(type->Fields().size(), 3u);
    EXPECT_EQ(type->Fields()[0].name, "strength");
    EXPECT_EQ(type->Fields()[0].type, FieldType::Integer);
    EXPECT_EQ(type->Fields()[1].type, FieldType::Text);
    EXPECT_EQ(type->Fields()[2].type, FieldType::Vector);

    std::unique_ptr<Component> made = type->Create();
    ASSERT_NE(made, nullptr);
    Component& c = *made;
    // Falls back to -1 so that a failed lookup fails the check without dereferencing null.
    EXPECT_EQ(type->FieldOf<int>(c, "strength") ? *type->FieldOf<int>(c, "strength") : -1, 10);
    EXPECT_EQ(type->FieldOf<float>(c, "strength"), nullptr) << "a wrong type reaches nothing";
    EXPECT_EQ(type->FieldOf<int>(c, "missing"), nullptr);
    const Field* label = type->FindField("label");
    ASSERT_NE(label, nullptr);
    // Fields work on the address that Self(c) yields for the component. Set reports a value of the
    // wrong type by returning false, and the text set here stays.
    EXPECT_TRUE(label->Set(type->Self(c), std::string("box")));
    EXPECT_FALSE(label->Set(type->Self(c), 3));
    EXPECT_EQ(static_cast<Crate&>(c).label, "box");

    std::vector<std::string> visited;
    type->VisitFields(c, [&](const Field& f, void*) { visited.emplace_back(f.name); });
    EXPECT_EQ(visited, (std::vector<std::string>{"strength", "label", "size"}));
}

TEST_F(Registry, LookupsFindTypesBasesAndInterfaces) {
    auto o = SceneObject::Create("o");
    auto& lamp = o->Add<Lamp>();
    auto& crate = o->Add<Crate>();
    auto& second = o->Add<Crate>();
    EXPECT_EQ(o->Find<Crate>(), &crate);
    EXPECT_EQ(o->Find<Lamp>(), &lamp);
    EXPECT_EQ(o->Find<Transform>(), &o->transform());
    // The transform is the object's first component, so a search for the common base finds it
    // first; it is also the fourth one counted below.
    EXPECT_EQ(o->Find<Component>(), &o->transform());
    EXPECT_EQ(o->Find<Watcher>(), nullptr);
    Damageable* d = o->Find<Damageable>();
    EXPECT_EQ(d, static_cast<Damageable*>(&crate));
    EXPECT_EQ(o->FindAll<Damageable>().size(), 2u);
    EXPECT_EQ(o->FindAll<Component>().size(), 4u);
    DestroyNow(crate);
    // The same lookup has already answered with the first crate, so a remembered result must not
    // bring back the destroyed component.
    EXPECT_EQ(o->Find<Damageable>(), static_cast<Damageable*>(&second)) << "asked twice, answered from what was learnt";
    EXPECT_EQ(o->FindBelow<Damageable>(), static_cast<Damageable*>(&second));
}

TEST_F(Registry, HandlesOfAnInterfaceReadAsNullOnceTheObjectIsGone) {
    auto o = SceneObject::Create("o");
    auto& crate = o->Add<Crate>();
    Ref<Damageable> handle(o->Find<Damageable>());
    ASSERT_TRUE(handle);
    handle->Hit(3);
    EXPECT_EQ(crate.strength, 7);
    EXPECT_EQ(handle.Get(), static_cast<Damageable*>(&crate));
    // Both handles refer to the same crate and have to turn null together.
    Ref<Damageable> other = handle;
    EXPECT_TRUE(other == handle);
    DestroyNow(crate);
    EXPECT_FALSE(handle);
    EXPECT_EQ(other.Get(), nullptr);
}

TEST_F(Registry, CopiesComeFromTheRegisteredCopierAndOwnSharedRecordsThatHoldHandles) {
    auto tpl = SceneObject::CreateTemplate("launcher");
    auto barrel = SceneObject::Create("barrel", &tpl->transform());
    auto& crate = tpl->Add<Crate>();
    crate.strength = 4;
    crate.label = "heavy";
    auto& launcher = tpl->Add<Launcher>();
    // The handle points at a child of the template, so a plain copy of the pointer would leave the
    // new launcher aiming into the template.
    launcher.aim = std::make_shared<Aim>(Aim{barrel, 2});
    launcher.note = std::make_shared<std::string>("shared");
    tpl->Add<Watcher>();
    auto part = SceneObject::Create("part", &tpl->transform());
    part->Add<Rebuilt>().n = 5;

    SceneObject& copy = Copy(*tpl);
    auto* cc = copy.Find<Crate>();
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->strength, 4);
    EXPECT_EQ(cc->label, "heavy");
    EXPECT_EQ(&cc->Type(), &ComponentType::Of<Crate>());
    EXPECT_EQ(copy.Find<Watcher>(), nullptr) << "a type without a copy constructor is left out";
    SceneObject& copiedPart = copy.transform().FindChild("part")->sceneObject();
    ASSERT_NE(copiedPart.Find<Rebuilt>(), nullptr);
    EXPECT_EQ(copiedPart.Find<Rebuilt>()->n, 5);
    // A component made by Clone must be found through its interface too.
    EXPECT_EQ(copiedPart.Find<Damageable>(), static_cast<Damageable*>(copiedPart.Find<Rebuilt>()));

    auto* cl = copy.Find<Launcher>();
    ASSERT_NE(cl, nullptr);
    ASSERT_NE(cl->aim, nullptr);
    EXPECT_NE(cl->aim, launcher.aim) << "the copy has its own aim";
    // The handle now refers to the barrel of the copy, while the plain field tries keeps its value
    // of 2.
    EXPECT_EQ(cl->aim->at.Get(), &copy.transform().FindChild("barrel")->sceneObject());
    EXPECT_EQ(cl->aim->tries, 2);
    EXPECT_EQ(launcher.aim->at, barrel) << "the template's aim is untouched";
    EXPECT_EQ(cl->note, launcher.note) << "records without handles stay shared";
}

}  // namespace
}  // namespace engine
