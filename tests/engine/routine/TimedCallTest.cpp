#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "tests/support/Harness.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

class Host : public Behaviour {};

class TimedCalls : public test::EngineTest {
protected:
    Ref<GameObject> go = GameObject::Create("host");
    Host& host = go->AddComponent<Host>();
    std::vector<int> frames;
    void Note() { frames.push_back(Time::FrameCount()); }
};

TEST_F(TimedCalls, OnceAfterADelayAndRepeatingAtAnInterval) {
    host.Invoke([this] { Note(); }, 0.06f);
    StepFrames(5);
    EXPECT_THAT(frames, ElementsAre(3));
    frames.clear();
    host.InvokeRepeating([this] { Note(); }, 0.0f, 0.04f);  // zero delay: the next frame
    StepFrames(7);
    EXPECT_THAT(frames, ElementsAre(6, 8, 10, 12));
    EXPECT_TRUE(host.IsInvoking());
    host.CancelInvoke();
    EXPECT_FALSE(host.IsInvoking());
    StepFrames(4);
    EXPECT_EQ(frames.size(), 4u);
}

TEST_F(TimedCalls, DisableDeactivateAndDestroyCancelThem) {
    struct Case {
        const char* what;
        void (*stop)(GameObject&, Host&);
        int callsInTheStoppingFrame;  // a destroy takes effect at the end of the frame
    };
    const Case cases[] = {
        {"disable", [](GameObject&, Host& h) { h.SetEnabled(false); }, 0},
        {"deactivate", [](GameObject& g, Host&) { g.SetActive(false); }, 0},
        {"destroy", [](GameObject& g, Host&) { Destroy(g); }, 1},
    };
    for (const Case& c : cases) {
        Ref<GameObject> g = GameObject::Create(c.what);
        Host& h = g->AddComponent<Host>();
        int calls = 0;
        h.InvokeRepeating([&] { ++calls; }, 0.0f, 0.0f);
        h.Invoke([&] { calls += 100; }, 0.1f);
        StepFrames(2);
        c.stop(*g, h);
        const int before = calls + c.callsInTheStoppingFrame;
        StepFrames(10);
        EXPECT_EQ(calls, before) << c.what;
        EXPECT_LT(calls, 100) << c.what;
        if (g) {
            h.SetEnabled(true);
            g->SetActive(true);
            StepFrames(10);
            EXPECT_EQ(calls, before) << c.what << ": re-enabling does not bring them back";
        }
    }
}

TEST_F(TimedCalls, ACallMayCancelItsOwnRepetition) {
    int calls = 0;
    host.InvokeRepeating([&] {
        if (++calls == 2) host.CancelInvoke();
    }, 0.0f, 0.0f);
    StepFrames(6);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace engine
