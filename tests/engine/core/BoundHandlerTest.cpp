#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

using BoundHandlers = test::EngineTest;

// A clickable part whose event is copied with it, as a button's is.
struct Clicker : Component {
    Event<int> clicked;
};

struct Counter : Component {
    int total = 0;
    void Add(int n) { total += n; }
};

// The template, a clicker on a child and a counter on the root, with the handler added on the
// template; then the template is destroyed and its memory released before the copy is clicked.
struct Wired {
    Ref<SceneObject> tpl;
    Clicker* clicker = nullptr;
    Counter* counter = nullptr;
};
Wired MakeTemplate() {
    Wired w;
    w.tpl = SceneObject::CreateTemplate("menu");
    auto child = SceneObject::Create("play", &w.tpl->transform());
    w.clicker = &child->Add<Clicker>();
    w.counter = &w.tpl->Add<Counter>();
    return w;
}
Clicker& ClickerOf(SceneObject& copy) { return *copy.transform().FindChild("play")->sceneObject().Find<Clicker>(); }

TEST_F(BoundHandlers, AHandlerCapturingTheTemplateIsNotCarriedIntoCopies) {
    Wired w = MakeTemplate();
    Counter* counter = w.counter;
    w.clicker->clicked.Add([counter](int n) { counter->Add(n); });
    SceneObject& copy = Copy(*w.tpl);
    Destroy(*w.tpl);
    Engine::Step(0.02f);  // the template's memory goes at the end of this frame

    ClickerOf(copy).clicked.Invoke(1);  // would reach the freed template's counter
    EXPECT_EQ(copy.Find<Counter>()->total, 0);
    EXPECT_TRUE(ClickerOf(copy).clicked.Empty());
}

TEST_F(BoundHandlers, AHandlerBoundInsideTheTemplateIsRepointedIntoTheCopy) {
    Wired w = MakeTemplate();
    w.clicker->clicked.Add(*w.counter, [](Counter& c, int n) { c.Add(n); });
    w.clicker->clicked.Add(*w.counter, &Counter::Add);
    SceneObject& copy = Copy(*w.tpl);
    Destroy(*w.tpl);
    Engine::Step(0.02f);

    ClickerOf(copy).clicked.Invoke(2);
    EXPECT_EQ(copy.Find<Counter>()->total, 4);
}

TEST_F(BoundHandlers, AHandlerWhoseObjectIsGoneIsSkippedAndDropped) {
    auto scoreboard = SceneObject::Create("scoreboard");
    auto& outside = scoreboard->Add<Counter>();
    Wired w = MakeTemplate();
    int gated = 0;
    w.clicker->clicked.Add(outside, &Counter::Add);  // outside the template: kept as it is
    w.clicker->clicked.Add(outside, [&gated](int) { ++gated; });
    SceneObject& copy = Copy(*w.tpl);
    Clicker& clicker = ClickerOf(copy);
    EXPECT_EQ(clicker.clicked.Count(), 1u) << "the gated handler stays with the template";

    clicker.clicked.Invoke(5);
    EXPECT_EQ(outside.total, 5);
    w.clicker->clicked.Invoke(1);
    EXPECT_EQ(outside.total, 6);
    EXPECT_EQ(gated, 1);

    Destroy(*scoreboard);
    Engine::Step(0.02f);
    EXPECT_EQ(clicker.clicked.Count(), 0u);
    clicker.clicked.Invoke(1);
    w.clicker->clicked.Invoke(1);
    EXPECT_EQ(gated, 1);
    EXPECT_TRUE(w.clicker->clicked.Empty());
}

TEST_F(BoundHandlers, HandlersMayAddAndRemoveHandlersWhileRaised) {
    Event<> e;
    int first = 0, second = 0, late = 0;
    HandlerId secondId = 0;
    e.Add([&] {
        ++first;
        e.Remove(secondId);
        e.Add([&] { ++late; });
    });
    secondId = e.Add([&] { ++second; });
    e.Invoke();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(late, 0) << "added during a raise: waits for the next";
    e.Invoke();
    EXPECT_EQ(late, 1);
    EXPECT_EQ(e.Count(), 3u);
}

}  // namespace
}  // namespace engine
