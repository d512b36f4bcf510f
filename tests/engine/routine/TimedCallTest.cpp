/*
 * Checks delayed and repeating calls on a component by stepping 0.02 s frames and noting when the
 * callbacks run. Calls are set up on a Host, the clock is stepped, and the frame numbers or counts
 * are compared. Cancelling is tried from outside, from within a running call, and through
 * disabling, deactivating or destroying the owner.
 */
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

class Host : public Component {};

class TimedCalls : public test::EngineTest {
protected:
    Ref<SceneObject> go = SceneObject::Create("host");
    Host& host = go->Add<Host>();
    std::vector<int> frames;
    void Note() { frames.push_back(FrameClock::FrameNumber()); }
};

TEST_F(TimedCalls, OnceAfterADelayAndRepeatingAtAnInterval) {
    host.CallLater([this] { Note(); }, 0.06f);
    StepFrames(5);
    // 0.06 s is three frames of 0.02 s.
    EXPECT_THAT(frames, ElementsAre(3));
    frames.clear();
    host.CallEvery([this] { Note(); }, 0.0f, 0.04f);  // zero delay: the next frame
    StepFrames(7);
    // Set up in frame 5, so the first call comes in 6 and then one every second frame, as 0.04 s
    // is two frames.
    EXPECT_THAT(frames, ElementsAre(6, 8, 10, 12));
    EXPECT_TRUE(host.HasPendingCalls());
    host.CancelCalls();
    EXPECT_FALSE(host.HasPendingCalls());
    StepFrames(4);
    EXPECT_EQ(frames.size(), 4u);
}

TEST_F(TimedCalls, DisableDeactivateAndDestroyCancelThem) {
    struct Case {
        const char* what;
        void (*stop)(SceneObject&, Host&);
        int callsInTheStoppingFrame;  // a destroy takes effect at the end of the frame
    };
    const Case cases[] = {
        {"disable", [](SceneObject&, Host& h) { h.SetEnabled(false); }, 0},
        {"deactivate", [](SceneObject& g, Host&) { g.Activate(false); }, 0},
        {"destroy", [](SceneObject& g, Host&) { Destroy(g); }, 1},
    };
    for (const Case& c : cases) {
        Ref<SceneObject> g = SceneObject::Create(c.what);
        Host& h = g->Add<Host>();
        int calls = 0;
        h.CallEvery([&] { ++calls; }, 0.0f, 0.0f);
        // Due in the fifth frame, but the stop comes after the second. If it ran, the added 100
        // would show in the count.
        h.CallLater([&] { calls += 100; }, 0.1f);
        StepFrames(2);
        c.stop(*g, h);
        const int before = calls + c.callsInTheStoppingFrame;
        StepFrames(10);
        EXPECT_EQ(calls, before) << c.what;
        EXPECT_LT(calls, 100) << c.what;
        // The reference turns false once the object is destroyed, which also keeps h from being
        // used after its component is gone.
        if (g) {
            h.SetEnabled(true);
            g->Activate(true);
            StepFrames(10);
            EXPECT_EQ(calls, before) << c.what << ": re-enabling does not bring them back";
        }
    }
}

TEST_F(TimedCalls, ACallMayCancelItsOwnRepetition) {
    int calls = 0;
    host.CallEvery([&] {
        // The repetition is cancelled while its own callback is running; the four frames left must
        // add nothing.
        if (++calls == 2) host.CancelCalls();
    }, 0.0f, 0.0f);
    StepFrames(6);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace engine
