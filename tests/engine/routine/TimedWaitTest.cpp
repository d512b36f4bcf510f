#include <algorithm>
#include <limits>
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

class Host : public Component {};

class TimedWaits : public test::EngineTest {
protected:
    Ref<SceneObject> go = SceneObject::Create("host");
    Host& host = go->Add<Host>();
    Trace trace;

    Routine Sleep(std::string label, float seconds, bool unscaled = false) {
        if (unscaled)
            co_await SecondsUnscaled(seconds);
        else
            co_await Seconds(seconds);
        trace.push_back(label + "@" + std::to_string(FrameClock::FrameNumber()));
    }
    RoutineHandle Start(std::string label, float seconds, bool unscaled = false) {
        return host.StartRoutine(Sleep(std::move(label), seconds, unscaled));
    }
};

TEST_F(TimedWaits, EndedWaitsResumeEarliestFirstAndEqualOnesInTheOrderAsked) {
    // Waits asked for in a shuffled order, all ending within one long frame.
    Start("0.3 first", 0.3f);
    Start("0.1 first", 0.1f);
    Start("0.3 second", 0.3f);
    Start("0.2", 0.2f);
    Start("0.1 second", 0.1f);
    Start("0.3 third", 0.3f);
    Step(0.5f);
    EXPECT_THAT(trace, ElementsAre("0.1 first@1", "0.1 second@1", "0.2@1", "0.3 first@1", "0.3 second@1", "0.3 third@1"));

    // A frame longer than any wheel turn, with waits from several turns and many equal ones.
    trace.clear();
    for (int i = 0; i < 40; ++i) Start("9s #" + std::to_string(i), 9.0f);
    Start("30s", 30.0f);
    Start("0.5s", 0.5f);
    Start("5s", 5.0f);
    Step(40.0f);
    ASSERT_EQ(trace.size(), 43u);
    EXPECT_EQ(trace[0], "0.5s@2");
    EXPECT_EQ(trace[1], "5s@2");
    for (int i = 0; i < 40; ++i) EXPECT_EQ(trace[2 + i], "9s #" + std::to_string(i) + "@2");
    EXPECT_EQ(trace[42], "30s@2");

    // Many distinct waits asked for in a shuffled order.
    trace.clear();
    for (int i = 0; i < 100; ++i) {
        const int hundredths = (i * 37) % 100;
        Start(std::to_string(1000 + hundredths), 0.005f + static_cast<float>(hundredths) / 100.0f);
    }
    Step(1.0f);
    ASSERT_EQ(trace.size(), 100u);
    EXPECT_TRUE(std::is_sorted(trace.begin(), trace.end()));
}

TEST_F(TimedWaits, EachWaitEndsInTheFirstFrameThatReachesIt) {
    // Frames of 1/8 s add up exactly, so the frame a wait ends in is known; several waits
    // are longer than a turn of the wheel (4 s) and land in slots that come round earlier.
    struct Case {
        float seconds;
        int frame;
    };
    const std::vector<Case> cases = {{0.1f, 1}, {0.125f, 1}, {0.126f, 2}, {1.0f, 8},   {3.99f, 32},
                                     {4.0f, 32}, {4.01f, 33}, {8.0f, 64}, {10.0f, 80}, {100.0f, 800}};
    for (const Case& c : cases) Start(std::to_string(c.seconds), c.seconds);
    Start("forever", std::numeric_limits<float>::infinity());
    Start("a very long time", 1e30f);
    StepFrames(1000, 0.125f);
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(std::to_string(c.seconds) + "@" + std::to_string(c.frame));
    EXPECT_EQ(trace, expected);
}

TEST_F(TimedWaits, WaitsOfNoTimeOrLessThanTheClockCanTellEndInTheNextFrame) {
    for (float s : {0.0f, -1.0f, 1e-7f, std::numeric_limits<float>::quiet_NaN()}) Start(std::to_string(s), s);
    Step(0.0f);
    EXPECT_EQ(trace.size(), 4u);
    EXPECT_THAT(trace, ::testing::Each(::testing::EndsWith("@1")));
}

TEST_F(TimedWaits, AWaitOfAStoppedRoutineNeverResumesWhatTakesItsPlace) {
    auto other = SceneObject::Create("other");
    auto& doomed = other->Add<Host>();
    doomed.StartRoutine(Sleep("destroyed owner", 1.0f));
    const RoutineHandle stopped = Start("stopped", 1.0f);
    Step(0.5f);
    DestroyNow(*other);
    host.StopRoutine(stopped);
    // New routines take the freed places; the old waits come due at 1 s and must be skipped.
    const RoutineHandle a = Start("new 2s", 2.0f);
    const RoutineHandle b = Start("new 0.6s", 0.6f);
    Step(0.5f);
    EXPECT_THAT(trace, IsEmpty());
    EXPECT_TRUE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    Step(0.5f);
    EXPECT_THAT(trace, ElementsAre("new 0.6s@3"));
    StepSeconds(2.0f, 0.5f);
    EXPECT_THAT(trace, ElementsAre("new 0.6s@3", "new 2s@5"));
}

TEST_F(TimedWaits, ScaledWaitsFollowTheTimeScaleAsItChangesAndUnscaledOnesDoNot) {
    Start("scaled 1s", 1.0f);
    Start("unscaled 1s", 1.0f, true);
    StepFrames(5, 0.1f);  // 0.5 s of both
    FrameClock::SetPace(0.5f);
    StepFrames(5, 0.1f);  // 0.25 s more of scaled time
    EXPECT_THAT(trace, ElementsAre("unscaled 1s@10"));
    FrameClock::SetPace(0.0f);
    StepFrames(20, 0.1f);
    EXPECT_THAT(trace, ElementsAre("unscaled 1s@10")) << "paused time holds scaled waits";
    FrameClock::SetPace(2.0f);
    StepFrames(2, 0.1f);  // 0.4 s of scaled time: 1.15 s
    EXPECT_THAT(trace, ElementsAre("unscaled 1s@10", "scaled 1s@32"));
}

}  // namespace
}  // namespace engine
