/*
 * Drives the engine frame by frame and checks when callbacks, routines and timed calls run, from
 * an object's creation to its destruction, and how events behave when handlers change during a
 * raise. Recorder components write "label.Callback" entries to the trace that the fixture
 * publishes through a static pointer, so one list shows the order across objects. Creation and
 * activation call back at once, while OnFirstFrame waits for a step, so tests often clear the
 * trace in between. The event tests use no engine fixture.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/SceneObject.h"
#include "engine/core/FrameClock.h"
#include "tests/engine/core/Recorder.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Trace = std::vector<std::string>;

class Lifecycle : public test::EngineTest {
protected:
    Lifecycle() { test::Recorder::defaultTrace = &trace; }
    // The pointer is static and would otherwise still lead to this fixture's trace after it is
    // gone.
    ~Lifecycle() override { test::Recorder::defaultTrace = nullptr; }
    Trace trace;
};

// Notes in the trace where in the frame its routine resumed.
class RoutineRecorder : public test::Recorder {
public:
    bool startRoutine = true;

protected:
    void OnFirstFrame() override {
        Recorder::OnFirstFrame();
        // The routine waits before its first note, so the frame that starts it shows no "Routine"
        // entry.
        if (startRoutine) StartRoutine(EveryFrame());
    }
    Routine EveryFrame() {
        for (;;) {
            co_await NextFrame();
            Note("Routine");
        }
    }
};

TEST_F(Lifecycle, NewObjectCallbacksFollowTheFrameOrder) {
    Ref<SceneObject> go = SceneObject::Create("player");
    auto& r = go->Add<RoutineRecorder>();
    EXPECT_TRUE(r.IsRunning());
    EXPECT_THAT(trace, ElementsAre("r.OnCreated", "r.OnEnabled"));
    trace.clear();

    Step();  // first frame: OnFirstFrame before the first OnFrame; no fixed step before OnFirstFrame
    EXPECT_THAT(trace, ElementsAre("r.OnFirstFrame", "r.OnFrame", "r.OnLateFrame"));
    trace.clear();
    Step();  // then: fixed step, Update, routines, OnLateFrame
    EXPECT_THAT(trace, ElementsAre("r.OnPhysicsStep", "r.OnFrame", "r.Routine", "r.OnLateFrame"));
    trace.clear();
    Step(0.05f);  // two and a half fixed steps of 0.02: two now, the half carried over
    EXPECT_THAT(trace, ElementsAre("r.OnPhysicsStep", "r.OnPhysicsStep", "r.OnFrame", "r.Routine", "r.OnLateFrame"));
    trace.clear();
    // The 0.01 s left from the 0.05 s frame and this 0.01 s make one step of 0.02 s.
    Step(0.01f);
    EXPECT_THAT(trace, ElementsAre("r.OnPhysicsStep", "r.OnFrame", "r.Routine", "r.OnLateFrame"));
}

TEST_F(Lifecycle, InactiveObjectWakesOnlyWhenActivated) {
    Ref<SceneObject> tpl = SceneObject::CreateTemplate("t");
    tpl->Activate(false);
    tpl->Add<test::Recorder>();
    EXPECT_THAT(trace, IsEmpty()) << "templates never wake";
    // The copy takes over the switched-off state, so even OnCreated is held back until Activate,
    // which calls OnCreated and OnEnabled before it returns.
    SceneObject& copy = Copy(*tpl);
    StepFrames(2);
    EXPECT_THAT(trace, IsEmpty());
    copy.Activate(true);
    EXPECT_THAT(trace, ElementsAre("r.OnCreated", "r.OnEnabled"));
    Step();
    EXPECT_THAT(trace, ElementsAre("r.OnCreated", "r.OnEnabled", "r.OnFirstFrame", "r.OnFrame", "r.OnLateFrame"));
}

TEST_F(Lifecycle, DisabledComponentWakesButStartsOnlyOnceEnabled) {
    Ref<SceneObject> tpl = SceneObject::CreateTemplate("t");
    // Disabled on the template, because adding to a live object calls OnCreated and OnEnabled at
    // once and leaves no time to disable it first.
    tpl->Add<test::Recorder>().SetEnabled(false);
    auto& r = *Copy(*tpl).Find<test::Recorder>();
    Step();
    EXPECT_THAT(trace, ElementsAre("r.OnCreated"));
    r.SetEnabled(true);
    Step();
    EXPECT_THAT(trace, ElementsAre("r.OnCreated", "r.OnEnabled", "r.OnFirstFrame", "r.OnFrame", "r.OnLateFrame"));
}

// Counts how often its routine ran and whether the routine's locals were destroyed.
class Worker : public Component {
public:
    int ticks = 0, calls = 0, disables = 0;
    // Static, so it can be read after the worker itself is destroyed; tests that check it set it
    // to zero first.
    static inline int framesDestroyed = 0;  // the routine's locals were destroyed
    RoutineHandle routine;

    struct Guard {
        ~Guard() { ++framesDestroyed; }
    };

protected:
    void OnFirstFrame() override {
        routine = StartRoutine(Tick());
        // With zero delay and interval this runs once per frame, beginning with the frame after
        // this one: three frames give two calls, just as they give two ticks.
        CallEvery([this] { ++calls; }, 0.0f, 0.0f);
    }
    void OnDisabled() override { ++disables; }
    Routine Tick() {
        // Tick never returns, so this local is destroyed only together with the routine's frame,
        // and the count shows that the frame was released.
        Guard g;
        for (;;) {
            co_await NextFrame();
            ++ticks;
        }
    }
};

TEST_F(Lifecycle, DeactivationEndsRoutinesAndTimedCallsAndReactivationDoesNotRestartThem) {
    Worker::framesDestroyed = 0;
    Ref<SceneObject> parent = SceneObject::Create("parent");
    Ref<SceneObject> child = SceneObject::Create("child", &parent->transform());
    auto& w = child->Add<Worker>();
    StepFrames(3);
    ASSERT_EQ(w.ticks, 2);
    ASSERT_EQ(w.calls, 2);

    parent->Activate(false);
    EXPECT_TRUE(child->IsSwitchedOn());
    EXPECT_FALSE(child->IsActive());
    EXPECT_EQ(w.disables, 1);
    EXPECT_EQ(Worker::framesDestroyed, 1) << "the routine's frame is destroyed at once";
    EXPECT_FALSE(w.routine.IsRunning());
    EXPECT_FALSE(w.HasPendingCalls());
    StepFrames(3);
    EXPECT_EQ(w.ticks, 2);
    EXPECT_EQ(w.calls, 2);

    parent->Activate(true);
    StepFrames(3);
    EXPECT_EQ(w.ticks, 2) << "OnFirstFrame does not run again, so nothing restarts the routine";
    EXPECT_TRUE(w.IsRunning());
}

TEST_F(Lifecycle, DisablingAComponentStopsCallbacksAndTimedCallsButNotRoutines) {
    Ref<SceneObject> go = SceneObject::Create("go");
    auto& w = go->Add<Worker>();
    StepFrames(2);
    // Timed calls depend on the component being enabled, while routines go on as long as the
    // object is active, so only `ticks` grows below.
    w.SetEnabled(false);
    EXPECT_EQ(w.disables, 1);
    EXPECT_FALSE(w.HasPendingCalls());
    const int calls = w.calls, ticks = w.ticks;
    StepFrames(3);
    EXPECT_EQ(w.calls, calls);
    EXPECT_EQ(w.ticks, ticks + 3);
    EXPECT_TRUE(w.routine.IsRunning());
}

TEST_F(Lifecycle, DestroyRunsCallbacksAtTheEndOfTheFrameThenHandlesReadNull) {
    Worker::framesDestroyed = 0;
    Ref<SceneObject> parent = SceneObject::Create("parent");
    Ref<SceneObject> child = SceneObject::Create("child", &parent->transform());
    parent->Add<test::Recorder>().label = "parent";
    child->Add<test::Recorder>().label = "child";
    Ref<Worker> worker = child->Add<Worker>();
    Step();
    trace.clear();

    // The object still gets all callbacks of the next frame. Then the whole branch is disabled,
    // parent first, before the first OnDestroyed runs, so no recorder is destroyed while another
    // is still enabled.
    Destroy(*parent);
    EXPECT_TRUE(parent) << "destruction waits for the end of the frame";
    Step();
    EXPECT_THAT(trace, ElementsAre("parent.OnPhysicsStep", "child.OnPhysicsStep", "parent.OnFrame", "child.OnFrame",
                                   "parent.OnLateFrame", "child.OnLateFrame", "parent.OnDisabled", "child.OnDisabled",
                                   "parent.OnDestroyed", "child.OnDestroyed"));
    EXPECT_FALSE(parent);
    EXPECT_FALSE(child);
    EXPECT_FALSE(worker);
    EXPECT_TRUE(parent == nullptr);
    EXPECT_EQ(Worker::framesDestroyed, 1);
    trace.clear();
    Step();
    EXPECT_THAT(trace, IsEmpty());
}

TEST_F(Lifecycle, DestroyAfterADelayUsesScaledTime) {
    Ref<SceneObject> go = SceneObject::Create("go");
    Destroy(*go, 0.1f);
    // Set after the delay was asked for, yet it still counts, because the delay follows scaled
    // time as it passes. The last 0.02 s adds 0.01 to the 0.09 and reaches 0.1.
    FrameClock::SetPace(0.5f);
    StepSeconds(0.18f);  // 0.09 s of scaled time
    EXPECT_TRUE(go);
    StepSeconds(0.02f);
    EXPECT_FALSE(go);
}

class SelfDestroyer : public Component {
public:
    int updates = 0;
    bool now = false;

protected:
    void OnFrame() override {
        ++updates;
        // Either way the object is ended from inside its own OnFrame, so nothing here uses the
        // component after the call.
        if (now)
            DestroyNow(sceneObject());
        else
            Destroy(sceneObject());
    }
};

TEST_F(Lifecycle, ObjectsMayDestroyThemselvesFromTheirOwnCallbacks) {
    for (bool now : {false, true}) {
        Ref<SceneObject> go = SceneObject::Create("go");
        auto& s = go->Add<SelfDestroyer>();
        s.now = now;
        Ref<SelfDestroyer> ref = s;
        Step();
        EXPECT_FALSE(go) << (now ? "DestroyNow" : "Destroy");
        EXPECT_FALSE(ref);
        Step();
    }
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObject) {
    Ref<SceneObject> go = SceneObject::Create("go");
    Ref<test::Recorder> ref = go->Add<test::Recorder>();
    trace.clear();
    // A component's destruction waits for the end of the frame too, so it still gets its first
    // frame.
    Destroy(*ref);
    Step();
    EXPECT_THAT(trace, ElementsAre("r.OnFirstFrame", "r.OnFrame", "r.OnLateFrame", "r.OnDisabled", "r.OnDestroyed"));
    EXPECT_FALSE(ref);
    ASSERT_TRUE(go);
    EXPECT_EQ(go->Find<test::Recorder>(), nullptr);
    Destroy(go->transform());
    EXPECT_TRUE(Logged(LogLevel::Error, "transform"));
}

class Spawner : public Component {
protected:
    void OnFrame() override {
        // Without this the second step would make another object, whose entries would mix into the
        // trace.
        if (spawned_) return;
        spawned_ = true;
        // Add wakes the component before the label is assigned, so the first two entries carry the
        // default "r" and the later ones "new".
        SceneObject::Create("spawned")->Add<test::Recorder>().label = "new";
    }

private:
    bool spawned_ = false;
};

TEST_F(Lifecycle, ObjectsMadeDuringUpdateStartOnTheNextFrame) {
    SceneObject::Create("spawner")->Add<Spawner>();
    Step();
    EXPECT_THAT(trace, ElementsAre("r.OnCreated", "r.OnEnabled")) << "no late callback before OnFirstFrame";
    trace.clear();
    Step();
    EXPECT_THAT(trace, ElementsAre("new.OnFirstFrame", "new.OnFrame", "new.OnLateFrame"));
}

TEST_F(Lifecycle, FocusReachesEnabledActiveComponentsOnly) {
    SceneObject::Create("a")->Add<test::Recorder>().label = "a";
    SceneObject::Create("b")->Add<test::Recorder>().SetEnabled(false);
    trace.clear();
    Engine::SetApplicationFocus(false);
    EXPECT_THAT(trace, ElementsAre("a.Blur"));
    EXPECT_FALSE(Engine::HasApplicationFocus());
}

TEST_F(Lifecycle, HooksRunAtTheirPlaceInTheFrame) {
    SceneObject::Create("r")->Add<test::Recorder>();
    Step();
    trace.clear();
    const PollerId transport = Engine::AddTransportPoller([&] { trace.push_back("transport"); });
    const PollerId input = Engine::AddInputPoller([&] { trace.push_back("input"); });
    // Runs after the components' own OnPhysicsStep and receives the step length, which to_string
    // prints with six decimals.
    const PollerId physics = Engine::AddPhysicsStepper([&](float dt) { trace.push_back("physics " + std::to_string(dt)); });
    Step();
    EXPECT_THAT(trace, ElementsAre("transport", "input", "r.OnPhysicsStep", "physics 0.020000", "r.OnFrame", "r.OnLateFrame"));
    Engine::RemoveTransportPoller(transport);
    Engine::RemoveInputPoller(input);
    Engine::RemovePhysicsStepper(physics);
    trace.clear();
    Step();
    EXPECT_THAT(trace, ElementsAre("r.OnPhysicsStep", "r.OnFrame", "r.OnLateFrame"));
}

TEST(EventTest, HandlersMayBeAddedAndRemovedWhileRaised) {
    Event<int> e;
    std::vector<std::string> seen;
    HandlerId second = 0;
    e.Add([&](int v) {
        seen.push_back("first " + std::to_string(v));
        // `second` gets its value only after this handler is added, hence the capture by
        // reference. That handler is removed before its turn, and "late" waits for a later raise:
        // one entry is seen and two handlers remain.
        e.Remove(second);
        e.Add([&](int w) { seen.push_back("late " + std::to_string(w)); });
    });
    second = e.Add([&](int v) { seen.push_back("second " + std::to_string(v)); });
    e.Invoke(1);
    EXPECT_THAT(seen, ElementsAre("first 1"));
    EXPECT_EQ(e.Count(), 2u);
    e.RemoveAll();
    e.Invoke(2);
    EXPECT_EQ(seen.size(), 1u);
}

TEST(EventTest, RemovingAHandlerDuringARaiseSkipsOnlyThatOne) {
    // Four handlers; the one at `remover` removes the one at `removed` on the first raise,
    // optionally raising the event again from inside first.
    struct Case {
        int remover, removed;
        bool nested;
        std::string first, second;
    };
    // In the nested case 0 and 1 run, the raise from inside runs 0, 2 and 3, and the outer raise
    // goes on with 2 and 3: "01", "023", "23".
    const std::vector<Case> cases = {
        {1, 1, false, "0123", "023"},   // itself
        {1, 0, false, "0123", "123"},   // one that already ran
        {1, 2, false, "013", "013"},    // the next one
        {3, 3, false, "0123", "012"},   // the last, itself
        {1, 1, true, "0102323", "023"},  // itself, then a raise from inside
    };
    for (const Case& c : cases) {
        Event<> e;
        std::string ran;
        std::vector<HandlerId> ids(4);
        bool done = false;
        for (int i = 0; i < 4; ++i)
            ids[i] = e.Add([&, i] {
                ran += static_cast<char>('0' + i);
                if (i != c.remover || done) return;
                // Keeps the removal to a single time, so the second raise only shows its result.
                done = true;
                e.Remove(ids[c.removed]);
                // The handler may have just removed itself and still uses its captures here, so
                // the event has to keep it alive until it returns.
                if (c.nested) e.Invoke();
            });
        e.Invoke();
        EXPECT_EQ(ran, c.first) << "remover " << c.remover << ", removed " << c.removed;
        ran.clear();
        e.Invoke();
        EXPECT_EQ(ran, c.second) << "remover " << c.remover << ", removed " << c.removed;
    }
}

TEST_F(Lifecycle, TimeFollowsTheSteps) {
    FrameClock::SetPace(2.0f);
    Step(0.1f);
    EXPECT_EQ(FrameClock::FrameNumber(), 1);
    EXPECT_FLOAT_EQ(FrameClock::FrameSeconds(), 0.2f);
    EXPECT_FLOAT_EQ(FrameClock::RealFrameSeconds(), 0.1f);
    EXPECT_FLOAT_EQ(FrameClock::Now(), 0.2f);
    EXPECT_FLOAT_EQ(FrameClock::RealNow(), 0.1f);
    // Fixed steps follow scaled time: 0.1 s at double pace fills ten steps of 0.02 s.
    EXPECT_FLOAT_EQ(FrameClock::StepNow(), 0.2f);
    FrameClock::SetPace(-1.0f);
    EXPECT_FLOAT_EQ(FrameClock::Pace(), 2.0f);
    EXPECT_TRUE(Logged(LogLevel::Error, "time scale"));
}

}  // namespace
}  // namespace engine
