/*
 * Steps the engine by hand and checks where in a frame each kind of work runs: registered systems,
 * component callbacks, fixed steps and routines waiting for drawing. Systems and components append
 * labels to a trace owned by the fixture, which is then compared as a whole, in order. Where only
 * the number of calls matters, a counter is used instead. Systems and steppers are removed again
 * after use, because their callbacks refer to the fixture or to a test's locals.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Systems.h"
#include "engine/core/FrameClock.h"
#include "engine/routine/Routine.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using Trace = std::vector<std::string>;

class FramePhases : public test::EngineTest {
protected:
    // The callbacks refer to `trace` or to locals, so they are removed here, before the members
    // and the base class are destroyed. Ids a test has already removed are passed again.
    ~FramePhases() override {
        for (SystemId id : added) Systems::Remove(id);
    }
    SystemId Add(Phase phase, int order, std::string label) {
        const SystemId id = Systems::Add(phase, order, [this, label] { trace.push_back(label); });
        added.push_back(id);
        return id;
    }
    Trace trace;
    std::vector<SystemId> added;
};

class Ticker : public Component {
public:
    // Has to be set before the first frame: the callbacks follow it without a null check.
    Trace* trace = nullptr;
    std::string label = "t";

protected:
    void OnFrame() override { trace->push_back(label + ".OnFrame"); }
    void OnLateFrame() override { trace->push_back(label + ".OnLateFrame"); }
};

Routine AfterDrawing(Trace& trace) {
    for (;;) {
        co_await FrameDrawn();
        trace.push_back("frame drawn");
    }
}

TEST_F(FramePhases, SystemsRunByPhaseThenOrderWhenRegisteredOutOfOrder) {
    auto& t = SceneObject::Create("t")->Add<Ticker>();
    t.trace = &trace;
    Step();
    trace.clear();
    // Registered back to front; a module that comes late still runs at its place.
    Add(Phase::Destroy, 0, "destroy");
    Add(Phase::Render, 0, "render");
    Add(Phase::Send, 0, "send");
    Add(Phase::Layout, 0, "layout");
    Add(Phase::Late, 10, "late after callbacks");
    // Order numbers are compared only within a phase: 200 here still runs before -10 in Late.
    // Component callbacks have their own place, before 200 in Frame and between -10 and 10 in
    // Late.
    Add(Phase::Frame, 200, "frame after routines");
    Add(Phase::FixedStep, 0, "fixed step");
    Add(Phase::Input, 0, "input");
    Add(Phase::Poll, 5, "poll second");
    Add(Phase::Poll, -5, "poll first");
    Add(Phase::Late, -10, "late before callbacks");
    StartDetachedRoutine(AfterDrawing(trace));
    Step();
    EXPECT_THAT(trace, ElementsAre("poll first", "poll second", "input", "fixed step", "t.OnFrame", "frame after routines",
                                   "late before callbacks", "t.OnLateFrame", "late after callbacks", "layout", "send",
                                   "render", "frame drawn", "destroy"));
}

TEST_F(FramePhases, RemovingASystemWhileItsPhaseRunsSkipsOnlyThatOne) {
    SystemId second = 0;
    added.push_back(Systems::Add(Phase::Late, 0, [&] {
        trace.push_back("first");
        // Captured by reference, because the id is known only after this system is registered.
        // Systems of equal order run as they were added, so the removal comes before its turn.
        Systems::Remove(second);
        // Order -100 is already passed in the running phase, so the new system first runs in the
        // next frame, where it leads.
        added.push_back(Systems::Add(Phase::Late, -100, [&] { trace.push_back("added while running"); }));
    }));
    second = Add(Phase::Late, 0, "second");
    Add(Phase::Late, 0, "third");
    const SystemId self = Systems::Add(Phase::Late, 0, [&] { trace.push_back("removes itself"); });
    added.push_back(self);
    Add(Phase::Late, 0, "after it");
    // Runs after the entry traced as "removes itself", so that one shows in the first frame and is
    // missing from the second.
    added.push_back(Systems::Add(Phase::Late, 1, [self] { Systems::Remove(self); }));
    Step();
    EXPECT_THAT(trace, ElementsAre("first", "third", "removes itself", "after it"));
    trace.clear();
    Step();
    EXPECT_THAT(trace, ElementsAre("added while running", "first", "third", "after it"));
}

TEST_F(FramePhases, AHitchRunsAtMostTheMaximumDeltaOfFixedSteps) {
    int steps = 0;
    const PollerId physics = Engine::AddPhysicsStepper([&](float dt) {
        EXPECT_FLOAT_EQ(dt, 0.02f);
        ++steps;
    });
    struct Case {
        float maximum, frame;
        int steps;
    };
    // The frame is cut to the maximum and divided into steps of 0.02 s, whole steps only: 5 s cut
    // to 1/3 s gives 16.67, so 16; cut to 0.1 s it gives 5; 0.05 s is under its maximum and gives
    // 2.5, so 2.
    for (const Case c : {Case{1.0f / 3.0f, 5.0f, 16}, Case{0.1f, 5.0f, 5}, Case{0.1f, 0.05f, 2}, Case{1.0f, 0.5f, 25}}) {
        Engine::Reset();
        FrameClock::SetCatchUpLimit(c.maximum);
        steps = 0;
        Step(c.frame);
        EXPECT_EQ(steps, c.steps) << "maximum " << c.maximum << ", frame " << c.frame;
        EXPECT_FLOAT_EQ(FrameClock::FrameSeconds(), c.frame) << "the frame itself keeps its length";
    }
    Engine::RemovePhysicsStepper(physics);
    FrameClock::SetCatchUpLimit(0.0f);
    EXPECT_TRUE(Logged(LogLevel::Error, "maximum frame delta"));
}

struct Early : Ticker {
    static constexpr int kExecutionOrder = -10;
};
struct Late : Ticker {
    static constexpr int kExecutionOrder = 10;
};

TEST_F(FramePhases, ComponentTypesRunInTheirExecutionOrder) {
    auto make = [&]<class T>(std::string label) {
        auto& c = SceneObject::Create(label)->Add<T>();
        c.trace = &trace;
        c.label = label;
    };
    // Both Late components have the same order, so they run in the order of their creation.
    make.operator()<Late>("late");
    make.operator()<Ticker>("plain");
    make.operator()<Early>("early");
    make.operator()<Late>("late2");
    Step();
    EXPECT_THAT(trace, ElementsAre("early.OnFrame", "plain.OnFrame", "late.OnFrame", "late2.OnFrame", "early.OnLateFrame",
                                   "plain.OnLateFrame", "late.OnLateFrame", "late2.OnLateFrame"));
}

struct DataOnly : Component {
    int value = 0;
};
struct OnlyLate : Component {
protected:
    void OnLateFrame() override {}
};
struct InheritsLate : OnlyLate {};
struct HiddenOverride : Component {
    int calls = 0;

private:
    void OnFrame() override { ++calls; }
};
struct NothingHidden : Component {
private:
    void OnCreated() override {}
};

TEST_F(FramePhases, OnlyTheCallbacksATypeOverridesAreCalled) {
    EXPECT_EQ(detail::CallbacksOf<DataOnly>(), 0);
    EXPECT_EQ(detail::CallbacksOf<OnlyLate>(), detail::kCallsLateFrame);
    EXPECT_EQ(detail::CallbacksOf<InheritsLate>(), detail::kCallsLateFrame);
    // A private override cannot be seen from outside: it is called, and the base versions
    // of the others take the component off their lists the first time they run.
    auto& hidden = SceneObject::Create("h")->Add<HiddenOverride>();
    StepFrames(3);
    EXPECT_EQ(hidden.calls, 3);
    SceneObject::Create("n")->Add<NothingHidden>();
    StepFrames(3);
    EXPECT_EQ(hidden.calls, 6);
}

TEST_F(FramePhases, FrameDrawnWaitsForTheRenderPhaseOfTheSameFrame) {
    Add(Phase::Render, 0, "draw");
    // The trace is a parameter and not a capture: a coroutine keeps its parameters, but captures
    // stay in the lambda object, a temporary that is gone after this statement.
    StartDetachedRoutine([](Trace& t) -> Routine {
        t.push_back("waiting");
        co_await FrameDrawn();
        t.push_back("drawn " + std::to_string(FrameClock::FrameNumber()));
        // Asked for after this frame's drawing, so it waits for the next one: "drawn 2", not a
        // second "drawn 1".
        co_await FrameDrawn();
        t.push_back("drawn " + std::to_string(FrameClock::FrameNumber()));
    }(trace));
    Step();
    Step();
    EXPECT_THAT(trace, ElementsAre("waiting", "draw", "drawn 1", "draw", "drawn 2"));
}

}  // namespace
}  // namespace engine
