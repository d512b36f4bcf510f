// What the frame loop must survive: callbacks that reset or end the run, throw, call the base
// callbacks, move objects under dying ones, or reassign the event that is calling them.

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Systems.h"
#include "tests/engine/core/Recorder.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using Trace = std::vector<std::string>;

class FrameSafety : public test::EngineTest {
protected:
    FrameSafety() { test::Recorder::defaultTrace = &trace; }
    ~FrameSafety() override { test::Recorder::defaultTrace = nullptr; }
    Trace trace;
};

// Runs what it is given from its per-frame callback, then notes that it ran.
struct OnEachFrame : test::Recorder {
    std::function<void()> run;

protected:
    void OnFrame() override {
        Note("OnFrame");
        if (run) run();
    }
};

TEST_F(FrameSafety, ResetAndShutdownAskedForDuringAFrameHappenAtItsEnd) {
    for (bool shutdown : {false, true}) {
        trace.clear();
        Ref<SceneObject> first = SceneObject::Create("first");
        Ref<SceneObject> second = SceneObject::Create("second");
        first->Add<OnEachFrame>().run = [shutdown] { shutdown ? Engine::Shutdown() : Engine::Reset(); };
        second->Add<OnEachFrame>().label = "second";
        Step();
        // The frame ran to its end: the other component still had its turn.
        EXPECT_THAT(trace, Contains("second.OnFrame"));
        EXPECT_FALSE(first);
        EXPECT_FALSE(second);
        // A shutdown ends objects with their callbacks; a reset drops them silently.
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "second.OnDestroyed"), shutdown ? 1 : 0) << shutdown;
        Step();  // and the next frame starts on the emptied world
    }
}

// Calls the default per-frame callbacks from its overrides, as a subclass of a library
// component might.
struct CallsTheDefaults : test::Recorder {
protected:
    void OnPhysicsStep() override {
        Recorder::OnPhysicsStep();
        Component::OnPhysicsStep();
    }
    void OnFrame() override {
        Recorder::OnFrame();
        Component::OnFrame();
    }
    void OnLateFrame() override {
        Recorder::OnLateFrame();
        Component::OnLateFrame();
    }
};

TEST_F(FrameSafety, AnOverrideMayCallTheDefaultCallbackAndStaysCalled) {
    SceneObject::Create("o")->Add<CallsTheDefaults>();
    StepFrames(3);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "r.OnFrame"), 3);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "r.OnLateFrame"), 3);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "r.OnPhysicsStep"), 2);  // none before the first frame
}

struct DestroyHook : test::Recorder {
    std::function<void()> onDestroyed;

protected:
    void OnDestroyed() override {
        Recorder::OnDestroyed();
        if (onDestroyed) onDestroyed();
    }
};

TEST_F(FrameSafety, NothingMovesUnderAnObjectThatIsBeingDestroyed) {
    Ref<SceneObject> doomed = SceneObject::Create("doomed");
    Ref<SceneObject> mover = SceneObject::Create("mover");
    mover->Add<test::Recorder>().label = "mover";
    // Destroyed earlier in the frame (its memory stays until the frame's end), and from its
    // own destroy callback.
    SceneObject* destroyed = doomed.Get();
    DestroyNow(*destroyed);
    EXPECT_FALSE(mover->transform().SetParent(&destroyed->transform()));
    SceneObject* dying = SceneObject::Create("dying").Get();
    bool moved = true;
    dying->Add<DestroyHook>().onDestroyed = [&] { moved = mover->transform().SetParent(&dying->transform()); };
    Destroy(*dying);
    Step();
    EXPECT_FALSE(moved);
    EXPECT_TRUE(Logged(LogLevel::Error, "is being destroyed"));
    ASSERT_TRUE(mover);
    EXPECT_EQ(mover->transform().Parent(), nullptr);
    EXPECT_THAT(trace, ::testing::Not(Contains("mover.OnDestroyed")));
}

TEST_F(FrameSafety, AssigningToAnEventWhileItIsRaisedTakesEffectAtTheNextRaise) {
    Event<> raised, replacement;
    std::vector<std::string> ran;
    // A copy keeps the handlers bound to an object; enough of them to move a growing list.
    Ref<SceneObject> owner = SceneObject::Create("owner");
    replacement.Add(*owner, [&](SceneObject&) { ran.push_back("replacement"); });
    for (int i = 0; i < 50; ++i) replacement.Add(*owner, [](SceneObject&) {});
    raised.Add([&] {
        ran.push_back("first");
        raised = replacement;
    });
    raised.Add([&] { ran.push_back("second"); });
    raised.Invoke();
    EXPECT_THAT(ran, ElementsAre("first"));  // the rest of this raise was replaced
    ran.clear();
    raised.Invoke();
    EXPECT_THAT(ran, ElementsAre("replacement"));
    ran.clear();
    raised.Add([&] { raised = Event<>(); });  // moved into, too
    raised.Invoke();
    EXPECT_THAT(ran, ElementsAre("replacement"));
    ran.clear();
    raised.Invoke();
    EXPECT_TRUE(ran.empty());
}

TEST_F(FrameSafety, WhatACallbackAPostedJobOrASystemThrowsIsLoggedAndTheLoopGoesOn) {
    Ref<SceneObject> thrower = SceneObject::Create("thrower");
    thrower->Add<OnEachFrame>().run = [] { throw std::runtime_error("broken tile"); };
    SceneObject::Create("after")->Add<OnEachFrame>().label = "after";
    const SystemId system = Systems::Add(Phase::Late, 5, [] { throw std::logic_error("bad system"); });
    int posted = 0;
    MainThread::Post([] { throw 7; });
    MainThread::Post([&] { ++posted; });
    StepFrames(2);
    Systems::Remove(system);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "after.OnFrame"), 2);
    EXPECT_TRUE(Logged(LogLevel::Error, "OnFrame threw and was stopped: broken tile"));
    EXPECT_TRUE(Logged(LogLevel::Error, "on 'thrower'"));
    EXPECT_TRUE(Logged(LogLevel::Error, "bad system"));
    EXPECT_TRUE(Logged(LogLevel::Error, "unknown type"));
    EXPECT_EQ(posted, 1);
    MainThread::Post([&] { ++posted; });  // the queue is not stuck
    Step();
    EXPECT_EQ(posted, 2);
}

struct Target : Component {
    int value = 3;
};

TEST(RefSafety, FollowingANullHandleSaysWhichInDebugBuilds) {
#ifdef NDEBUG
    GTEST_SKIP() << "checked in debug builds only";
#else
    test::Harness engine;
    Ref<Target> never;
    EXPECT_DEATH((void)never->value, "Ref<engine::.*Target> was followed without ever having an object");
    Ref<SceneObject> o = SceneObject::Create("o");
    Ref<Target> gone(&o->Add<Target>());
    DestroyNow(*o);
    EXPECT_DEATH((void)gone->value, "after its object was destroyed");
#endif
}

}  // namespace
}  // namespace engine
