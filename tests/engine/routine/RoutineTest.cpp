/*
 * Drives coroutine routines through simulated frames of 0.02 s and checks when they resume and how
 * they end. A test starts a routine on the Host component, steps the clock, and compares the
 * trace, where Mark has written a label with the frame number and Guard has written the moment a
 * coroutine's locals were destroyed. The coroutine lambdas are named locals because a coroutine
 * reaches its captures through the lambda object, which therefore has to outlive it.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/FrameClock.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Trace = std::vector<std::string>;

// A component that runs whatever routine the test hands it.
class Host : public Component {};

class Routines : public test::EngineTest {
protected:
    Ref<SceneObject> go = SceneObject::Create("host");
    // Initialised after go, which it needs: members are set up in the order they are declared.
    Host& host = go->Add<Host>();
    Trace trace;

    // "<label>@<frame>" marks where in time a routine got to.
    void Mark(const std::string& label) { trace.push_back(label + "@" + std::to_string(FrameClock::FrameNumber())); }
};

TEST_F(Routines, RunAtOnceUpToTheFirstWaitAndResumeOnLaterFrames) {
    auto r = [this]() -> Routine {
        Mark("start");
        co_await NextFrame();
        Mark("next");
        co_await Seconds(0);
        Mark("zero");
        co_await Seconds(0.1f);
        Mark("0.1s");
    };
    RoutineHandle h = host.StartRoutine(r());
    EXPECT_THAT(trace, ElementsAre("start@0"));
    EXPECT_TRUE(h.IsRunning());
    StepFrames(8);  // 0.02 s frames
    // The wait of zero seconds still gives up one frame, from 1 to 2. The wait of 0.1 s takes five
    // frames of 0.02 s, from 2 to 7.
    EXPECT_THAT(trace, ElementsAre("start@0", "next@1", "zero@2", "0.1s@7"));
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(Routines, ScaledAndUnscaledWaits) {
    auto scaled = [this]() -> Routine {
        co_await Seconds(0.1f);
        Mark("scaled");
    };
    auto real = [this]() -> Routine {
        co_await SecondsUnscaled(0.1f);
        Mark("real");
    };
    // At half pace a frame adds 0.01 s of scaled time, so 0.1 s takes ten frames, while the
    // unscaled wait still counts 0.02 s a frame and ends after five.
    FrameClock::SetPace(0.5f);
    host.StartRoutine(scaled());
    host.StartRoutine(real());
    StepFrames(10);
    EXPECT_THAT(trace, ElementsAre("real@5", "scaled@10"));
    FrameClock::SetPace(0.0f);
    host.StartRoutine(scaled());
    StepFrames(50);
    EXPECT_EQ(trace.size(), 2u) << "paused time never ends a scaled wait";
}

TEST_F(Routines, UntilGoesOnAtOnceWhenTrueElseChecksEachFrame) {
    bool open = false;
    auto r = [&]() -> Routine {
        co_await Until([] { return true; });
        Mark("no wait");
        co_await Until([&] { return open; });
        Mark("opened");
    };
    host.StartRoutine(r());
    StepFrames(3);
    EXPECT_THAT(trace, ElementsAre("no wait@0"));
    // Set between frames 3 and 4, so the check made in frame 4 is the first to see it.
    open = true;
    Step();
    EXPECT_THAT(trace, ElementsAre("no wait@0", "opened@4"));
}

TEST_F(Routines, AwaitingARoutineRunsItNestedAndAwaitingAHandleWaitsForItsEnd) {
    // The name is taken by value, so it is copied into the coroutine's frame; a reference to the
    // temporary string would dangle after the first wait.
    auto child = [this](std::string name, int frames) -> Routine {
        Mark(name + " begins");
        for (int i = 0; i < frames; ++i) co_await NextFrame();
        Mark(name + " ends");
    };
    auto parent = [&]() -> Routine {
        co_await child("inline", 0);
        Mark("after inline");
        co_await child("nested", 2);
        Mark("after nested");
        RoutineHandle other = host.StartRoutine(child("other", 1));
        co_await other;
        Mark("after other");
        co_await other;  // already over: no wait
        Mark("again");
    };
    host.StartRoutine(parent());
    StepFrames(5);
    // A parent goes on in the same frame in which its child ends, so nesting costs no extra frame:
    // "nested" starts in frame 0, waits twice and ends in 2, where "other" begins.
    EXPECT_THAT(trace, ElementsAre("inline begins@0", "inline ends@0", "after inline@0", "nested begins@0",
                                   "nested ends@2", "after nested@2", "other begins@2", "other ends@3",
                                   "after other@3", "again@3"));
}

// Writes to the trace when destroyed, which shows when a coroutine's frame is torn down. It is
// built in place, so it reports once.
struct Guard {
    Trace* trace;
    std::string name;
    ~Guard() { trace->push_back(name + " destroyed"); }
};

TEST_F(Routines, StoppingEndsWithoutResumingAndDestroysTheLocalsOfEveryNestedFrame) {
    auto inner = [this]() -> Routine {
        Guard g{&trace, "inner"};
        co_await Seconds(10);
        Mark("inner resumed");
    };
    auto outer = [&]() -> Routine {
        Guard g{&trace, "outer"};
        co_await inner();
        Mark("outer resumed");
    };
    RoutineHandle a = host.StartRoutine(outer());
    RoutineHandle b = host.StartRoutine(outer());
    Step();
    host.StopRoutine(a);
    // The inner frame goes before the outer one that awaits it, and neither "resumed" mark
    // appears. The second routine from the same lambda is untouched.
    EXPECT_THAT(trace, ElementsAre("inner destroyed", "outer destroyed"));
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    host.StopRoutine(a);  // stopping twice is harmless
    trace.clear();
    host.StopAllRoutines();
    EXPECT_THAT(trace, ElementsAre("inner destroyed", "outer destroyed"));
    // Runs past the ten-second wait, where a routine that was still alive would have resumed and
    // added to the trace.
    StepSeconds(11);
    EXPECT_EQ(trace.size(), 2u);
}

TEST_F(Routines, ARoutineMayStopItselfAndEndsAtItsNextWait) {
    RoutineHandle self;
    auto r = [&]() -> Routine {
        // This wait has to come first: StartRoutine runs the body at once, and self is assigned
        // after it returns. By the next frame the handle is there to be stopped.
        co_await NextFrame();
        host.StopRoutine(self);
        Mark("goes on to its next wait");
        co_await NextFrame();
        Mark("never");
    };
    self = host.StartRoutine(r());
    StepFrames(3);
    EXPECT_THAT(trace, ElementsAre("goes on to its next wait@1"));
    EXPECT_FALSE(self.IsRunning());
}

TEST_F(Routines, AConditionThatEndsItsOwnRoutineFinishesBeforeTheFrameGoes) {
    // The condition lives in the routine's frame, so the frame must outlast the call.
    auto r = [this]() -> Routine {
        Guard g{&trace, "frame"};
        // The count lives in the lambda and carries over from one check to the next. The second
        // check comes in the following frame and switches off the routine's owner while the
        // condition is still running.
        co_await Until([this, checks = 0]() mutable {
            if (++checks == 1) return false;  // the first check runs inside the routine itself
            go->Activate(false);
            trace.push_back("condition returns");
            return false;
        });
    };
    RoutineHandle h = host.StartRoutine(r());
    Step();
    EXPECT_THAT(trace, ElementsAre("condition returns", "frame destroyed"));
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(Routines, OwnerDestroyedOrDeactivatedEndsThemAndInactiveOwnersStartNothing) {
    auto r = [this]() -> Routine {
        Guard g{&trace, "frame"};
        for (;;) co_await NextFrame();
    };
    RoutineHandle h = host.StartRoutine(r());
    Destroy(*go);
    // Destroy takes effect at the end of the frame, so one step is needed before the routine is
    // gone.
    Step();
    EXPECT_THAT(trace, ElementsAre("frame destroyed"));
    EXPECT_FALSE(h.IsRunning());

    Ref<SceneObject> sleeping = SceneObject::Create("sleeping");
    auto& other = sleeping->Add<Host>();
    sleeping->Activate(false);
    bool ran = false;
    auto never = [&]() -> Routine {
        ran = true;
        co_return;
    };
    // Calling never() only builds the routine; its body would run inside StartRoutine. An inactive
    // owner gives back an empty handle and a warning, and ran stays false.
    EXPECT_FALSE(other.StartRoutine(never()));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(Logged(LogLevel::Warning, "inactive"));
}

TEST_F(Routines, DetachedRoutinesBelongToNoComponent) {
    auto r = [this]() -> Routine {
        co_await Seconds(0.05f);
        Mark("detached");
    };
    RoutineHandle h = StartDetachedRoutine(r());
    Destroy(*go);
    StepFrames(3);
    // 0.05 s is not reached after two frames (0.04 s) but is after three (0.06 s). Destroying the
    // host meanwhile changes nothing.
    EXPECT_THAT(trace, ElementsAre("detached@3"));
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(Routines, AnExceptionEndsTheRoutineWithALoggedError) {
    auto r = [this]() -> Routine {
        Guard g{&trace, "thrower"};
        co_await NextFrame();
        throw std::runtime_error("bad reply");
    };
    // Takes the handle by value so that it stays in the coroutine's frame across the wait.
    auto waiter = [&](RoutineHandle h) -> Routine {
        co_await h;
        Mark("waiter goes on");
    };
    RoutineHandle h = host.StartRoutine(r());
    host.StartRoutine(waiter(h));
    StepFrames(2);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(Logged(LogLevel::Error, "bad reply"));
    // The throw unwinds the locals first. The waiter then goes on in the same frame, and the
    // exception is not passed on to it.
    EXPECT_THAT(trace, ElementsAre("thrower destroyed", "waiter goes on@1"));
}

}  // namespace
}  // namespace engine
