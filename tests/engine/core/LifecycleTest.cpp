#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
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
    ~Lifecycle() override { test::Recorder::defaultTrace = nullptr; }
    Trace trace;
};

// Notes in the trace where in the frame its routine resumed.
class RoutineRecorder : public test::Recorder {
public:
    bool startRoutine = true;

protected:
    void Start() override {
        Recorder::Start();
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
    Ref<GameObject> go = GameObject::Create("player");
    auto& r = go->AddComponent<RoutineRecorder>();
    EXPECT_TRUE(r.IsActiveAndEnabled());
    EXPECT_THAT(trace, ElementsAre("r.Awake", "r.OnEnable"));
    trace.clear();

    Step();  // first frame: Start before the first Update; no fixed step before Start
    EXPECT_THAT(trace, ElementsAre("r.Start", "r.Update", "r.LateUpdate"));
    trace.clear();
    Step();  // then: fixed step, Update, routines, LateUpdate
    EXPECT_THAT(trace, ElementsAre("r.FixedUpdate", "r.Update", "r.Routine", "r.LateUpdate"));
    trace.clear();
    Step(0.05f);  // two and a half fixed steps of 0.02: two now, the half carried over
    EXPECT_THAT(trace, ElementsAre("r.FixedUpdate", "r.FixedUpdate", "r.Update", "r.Routine", "r.LateUpdate"));
    trace.clear();
    Step(0.01f);
    EXPECT_THAT(trace, ElementsAre("r.FixedUpdate", "r.Update", "r.Routine", "r.LateUpdate"));
}

TEST_F(Lifecycle, InactiveObjectWakesOnlyWhenActivated) {
    Ref<GameObject> tpl = GameObject::CreateTemplate("t");
    tpl->SetActive(false);
    tpl->AddComponent<test::Recorder>();
    EXPECT_THAT(trace, IsEmpty()) << "templates never wake";
    GameObject& copy = Instantiate(*tpl);
    StepFrames(2);
    EXPECT_THAT(trace, IsEmpty());
    copy.SetActive(true);
    EXPECT_THAT(trace, ElementsAre("r.Awake", "r.OnEnable"));
    Step();
    EXPECT_THAT(trace, ElementsAre("r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"));
}

TEST_F(Lifecycle, DisabledBehaviourWakesButStartsOnlyOnceEnabled) {
    Ref<GameObject> tpl = GameObject::CreateTemplate("t");
    tpl->AddComponent<test::Recorder>().SetEnabled(false);
    auto& r = *Instantiate(*tpl).GetComponent<test::Recorder>();
    Step();
    EXPECT_THAT(trace, ElementsAre("r.Awake"));
    r.SetEnabled(true);
    Step();
    EXPECT_THAT(trace, ElementsAre("r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"));
}

// Counts how often its routine ran and whether the routine's locals were destroyed.
class Worker : public Behaviour {
public:
    int ticks = 0, calls = 0, disables = 0;
    static inline int framesDestroyed = 0;  // the routine's locals were destroyed
    RoutineHandle routine;

    struct Guard {
        ~Guard() { ++framesDestroyed; }
    };

protected:
    void Start() override {
        routine = StartRoutine(Tick());
        InvokeRepeating([this] { ++calls; }, 0.0f, 0.0f);
    }
    void OnDisable() override { ++disables; }
    Routine Tick() {
        Guard g;
        for (;;) {
            co_await NextFrame();
            ++ticks;
        }
    }
};

TEST_F(Lifecycle, DeactivationEndsRoutinesAndTimedCallsAndReactivationDoesNotRestartThem) {
    Worker::framesDestroyed = 0;
    Ref<GameObject> parent = GameObject::Create("parent");
    Ref<GameObject> child = GameObject::Create("child", &parent->transform());
    auto& w = child->AddComponent<Worker>();
    StepFrames(3);
    ASSERT_EQ(w.ticks, 2);
    ASSERT_EQ(w.calls, 2);

    parent->SetActive(false);
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_EQ(w.disables, 1);
    EXPECT_EQ(Worker::framesDestroyed, 1) << "the routine's frame is destroyed at once";
    EXPECT_FALSE(w.routine.IsRunning());
    EXPECT_FALSE(w.IsInvoking());
    StepFrames(3);
    EXPECT_EQ(w.ticks, 2);
    EXPECT_EQ(w.calls, 2);

    parent->SetActive(true);
    StepFrames(3);
    EXPECT_EQ(w.ticks, 2) << "Start does not run again, so nothing restarts the routine";
    EXPECT_TRUE(w.IsActiveAndEnabled());
}

TEST_F(Lifecycle, DisablingABehaviourStopsCallbacksAndTimedCallsButNotRoutines) {
    Ref<GameObject> go = GameObject::Create("go");
    auto& w = go->AddComponent<Worker>();
    StepFrames(2);
    w.SetEnabled(false);
    EXPECT_EQ(w.disables, 1);
    EXPECT_FALSE(w.IsInvoking());
    const int calls = w.calls, ticks = w.ticks;
    StepFrames(3);
    EXPECT_EQ(w.calls, calls);
    EXPECT_EQ(w.ticks, ticks + 3);
    EXPECT_TRUE(w.routine.IsRunning());
}

TEST_F(Lifecycle, DestroyRunsCallbacksAtTheEndOfTheFrameThenHandlesReadNull) {
    Worker::framesDestroyed = 0;
    Ref<GameObject> parent = GameObject::Create("parent");
    Ref<GameObject> child = GameObject::Create("child", &parent->transform());
    parent->AddComponent<test::Recorder>().label = "parent";
    child->AddComponent<test::Recorder>().label = "child";
    Ref<Worker> worker = child->AddComponent<Worker>();
    Step();
    trace.clear();

    Destroy(*parent);
    EXPECT_TRUE(parent) << "destruction waits for the end of the frame";
    Step();
    EXPECT_THAT(trace, ElementsAre("parent.FixedUpdate", "child.FixedUpdate", "parent.Update", "child.Update",
                                   "parent.LateUpdate", "child.LateUpdate", "parent.OnDisable", "child.OnDisable",
                                   "parent.OnDestroy", "child.OnDestroy"));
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
    Ref<GameObject> go = GameObject::Create("go");
    Destroy(*go, 0.1f);
    Time::SetTimeScale(0.5f);
    StepSeconds(0.18f);  // 0.09 s of scaled time
    EXPECT_TRUE(go);
    StepSeconds(0.02f);
    EXPECT_FALSE(go);
}

class SelfDestroyer : public Behaviour {
public:
    int updates = 0;
    bool now = false;

protected:
    void Update() override {
        ++updates;
        if (now)
            DestroyNow(gameObject());
        else
            Destroy(gameObject());
    }
};

TEST_F(Lifecycle, ObjectsMayDestroyThemselvesFromTheirOwnCallbacks) {
    for (bool now : {false, true}) {
        Ref<GameObject> go = GameObject::Create("go");
        auto& s = go->AddComponent<SelfDestroyer>();
        s.now = now;
        Ref<SelfDestroyer> ref = s;
        Step();
        EXPECT_FALSE(go) << (now ? "DestroyNow" : "Destroy");
        EXPECT_FALSE(ref);
        Step();
    }
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObject) {
    Ref<GameObject> go = GameObject::Create("go");
    Ref<test::Recorder> ref = go->AddComponent<test::Recorder>();
    trace.clear();
    Destroy(*ref);
    Step();
    EXPECT_THAT(trace, ElementsAre("r.Start", "r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"));
    EXPECT_FALSE(ref);
    ASSERT_TRUE(go);
    EXPECT_EQ(go->GetComponent<test::Recorder>(), nullptr);
    Destroy(go->transform());
    EXPECT_TRUE(Logged(LogLevel::Error, "transform"));
}

class Spawner : public Behaviour {
protected:
    void Update() override {
        if (spawned_) return;
        spawned_ = true;
        GameObject::Create("spawned")->AddComponent<test::Recorder>().label = "new";
    }

private:
    bool spawned_ = false;
};

TEST_F(Lifecycle, ObjectsMadeDuringUpdateStartOnTheNextFrame) {
    GameObject::Create("spawner")->AddComponent<Spawner>();
    Step();
    EXPECT_THAT(trace, ElementsAre("r.Awake", "r.OnEnable")) << "no late callback before Start";
    trace.clear();
    Step();
    EXPECT_THAT(trace, ElementsAre("new.Start", "new.Update", "new.LateUpdate"));
}

TEST_F(Lifecycle, FocusReachesEnabledActiveBehavioursOnly) {
    GameObject::Create("a")->AddComponent<test::Recorder>().label = "a";
    GameObject::Create("b")->AddComponent<test::Recorder>().SetEnabled(false);
    trace.clear();
    Engine::SetApplicationFocus(false);
    EXPECT_THAT(trace, ElementsAre("a.Blur"));
    EXPECT_FALSE(Engine::HasApplicationFocus());
}

TEST_F(Lifecycle, HooksRunAtTheirPlaceInTheFrame) {
    GameObject::Create("r")->AddComponent<test::Recorder>();
    Step();
    trace.clear();
    const PollerId transport = Engine::AddTransportPoller([&] { trace.push_back("transport"); });
    const PollerId input = Engine::AddInputPoller([&] { trace.push_back("input"); });
    const PollerId physics = Engine::AddPhysicsStepper([&](float dt) { trace.push_back("physics " + std::to_string(dt)); });
    Step();
    EXPECT_THAT(trace, ElementsAre("transport", "input", "r.FixedUpdate", "physics 0.020000", "r.Update", "r.LateUpdate"));
    Engine::RemoveTransportPoller(transport);
    Engine::RemoveInputPoller(input);
    Engine::RemovePhysicsStepper(physics);
    trace.clear();
    Step();
    EXPECT_THAT(trace, ElementsAre("r.FixedUpdate", "r.Update", "r.LateUpdate"));
}

TEST(EventTest, HandlersMayBeAddedAndRemovedWhileRaised) {
    Event<int> e;
    std::vector<std::string> seen;
    HandlerId second = 0;
    e.Add([&](int v) {
        seen.push_back("first " + std::to_string(v));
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

TEST_F(Lifecycle, TimeFollowsTheSteps) {
    Time::SetTimeScale(2.0f);
    Step(0.1f);
    EXPECT_EQ(Time::FrameCount(), 1);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.2f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(Time::time(), 0.2f);
    EXPECT_FLOAT_EQ(Time::UnscaledTime(), 0.1f);
    EXPECT_FLOAT_EQ(Time::FixedTime(), 0.2f);
    Time::SetTimeScale(-1.0f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 2.0f);
    EXPECT_TRUE(Logged(LogLevel::Error, "time scale"));
}

}  // namespace
}  // namespace engine
