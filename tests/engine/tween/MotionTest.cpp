/*
 * Steps frames by hand and compares where eased values and animated transforms stand after a known
 * time. A motion reads its start through a getter and writes through a setter, so the tests look
 * at a plain float or a Transform. Time moves on in the Step calls, and StepFrames(25) covers 0.5
 * s, or 0.02 s a frame. Several tests run Step(0) first, so that the frame in which a motion gets
 * going adds nothing to the time measured after it.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/FrameClock.h"
#include "engine/tween/Motions.h"
#include "tests/support/Harness.h"

namespace engine::tween {
namespace {

using ::testing::ElementsAre;

class Motions_ : public test::EngineTest {
protected:
    float value = 0;
    Motion Value(float end, float seconds) {
        return Motions::Animate<float>([this] { return value; }, [this](const float& v) { value = v; }, end, seconds);
    }
};

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
    // The loop covers enumerators from 0 up to BounceBoth, so a curve added after that one is not
    // checked here.
    for (int i = 0; i <= static_cast<int>(Easing::BounceBoth); ++i) {
        const auto e = static_cast<Easing>(i);
        EXPECT_EQ(Ease(e, 0.0f), 0.0f) << i;
        EXPECT_EQ(Ease(e, 1.0f), 1.0f) << i;
        // Times outside 0..1 are clamped to the ends, even for curves such as BackIn that leave
        // the range in between.
        EXPECT_EQ(Ease(e, -3.0f), 0.0f) << i;
        EXPECT_EQ(Ease(e, 7.0f), 1.0f) << i;
    }
    struct Case { Easing e; float t, expected; };
    const Case cases[] = {
        {Easing::Linear, 0.25f, 0.25f},  {Easing::QuadIn, 0.5f, 0.25f},  {Easing::QuadOut, 0.5f, 0.75f},
        {Easing::QuadBoth, 0.25f, 0.125f}, {Easing::CubicOut, 0.5f, 0.875f}, {Easing::SineBoth, 0.5f, 0.5f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Ease(c.e, c.t), c.expected, 1e-5f) << static_cast<int>(c.e);
    EXPECT_LT(Ease(Easing::BackIn, 0.2f), 0.0f);  // winds up backwards first
    EXPECT_EQ(kDefaultEasing, Easing::QuadOut);
}

TEST_F(Motions_, AValueFollowsItsCurveFromTheFrameAfterItWasMade) {
    struct Maker : Component {
        std::function<void()> make;
        void OnFrame() override {
            // The exchange empties make before calling it, so later frames do not create a second
            // motion.
            if (make) std::exchange(make, {})();
        }
    };
    Motion m;
    SceneObject::Create("maker")->Add<Maker>().make = [&] { m = Value(10, 1).Curve(Easing::Linear); };
    // Half the motion's length passes here: if this frame counted, value would already be 5.
    Step(0.5f);  // the frame it was made in does not move it
    EXPECT_TRUE(m.IsPlaying());
    EXPECT_EQ(value, 0);
    StepFrames(25);  // 0.5 s
    EXPECT_NEAR(value, 5, 1e-3f);
    StepFrames(25);
    EXPECT_EQ(value, 10);
    EXPECT_FALSE(m.IsAlive());  // removed at its end
    EXPECT_EQ(Motions::RunningCount(), 0u);
}

TEST_F(Motions_, DelayRelativeRoundsAndTimeScale) {
    struct Case {
        const char* what;
        void (*shape)(Motion&);
        float seconds;
        float expected;
    };
    // Value runs from 0 to 10 in 1 s unless a case reshapes it. The default QuadOut gives 10 *
    // 0.75 = 7.5 at half time, and a relative end adds 10 to the start of 2. Half way through a
    // second round both repeat modes give 5, one falling from 10 and the other rising from 0; the
    // last case shows ping-pong finishing at 0.
    const Case cases[] = {
        {"default curve at half time", [](Motion&) {}, 0.5f, 7.5f},
        {"delay holds it", [](Motion& m) { m.Curve(Easing::Linear).After(0.5f); }, 0.5f, 0.0f},
        {"after the delay", [](Motion& m) { m.Curve(Easing::Linear).After(0.5f); }, 1.0f, 5.0f},
        {"relative end", [](Motion& m) { m.Curve(Easing::Linear).Relative(); }, 1.0f, 12.0f},
        {"ping-pong, second round half way", [](Motion& m) { m.Curve(Easing::Linear).Repeat(2, RepeatMode::PingPong); }, 1.5f, 5.0f},
        {"restart, second round half way", [](Motion& m) { m.Curve(Easing::Linear).Repeat(2); }, 1.5f, 5.0f},
        {"ping-pong ends at the start", [](Motion& m) { m.Repeat(2, RepeatMode::PingPong); }, 3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        value = c.what == std::string("relative end") ? 2.0f : 0.0f;
        Motion m = Value(10, 1);
        c.shape(m);
        Step(0);
        StepSeconds(c.seconds);
        EXPECT_NEAR(value, c.expected, 1e-3f) << c.what;
        // Some cases stop part way, and their motion would go on writing the shared value during
        // the next case.
        m.Cancel();
    }
}

TEST_F(Motions_, UnscaledMotionsIgnoreTheTimeScale) {
    float other = 0;
    Motion scaled = Value(1, 1).Curve(Easing::Linear);
    Motion unscaled = Motions::Animate<float>([&] { return other; }, [&](const float& v) { other = v; }, 1, 1)
                          .Curve(Easing::Linear)
                          .Unscaled();
    Step(0);
    FrameClock::SetPace(0);
    StepSeconds(0.5f);
    EXPECT_EQ(value, 0);
    EXPECT_NEAR(other, 0.5f, 1e-4f);
}

TEST_F(Motions_, ControlsAndCallbacks) {
    std::vector<std::string> heard;
    // Keep leaves the motion alive after its end, which the later RunBackwards and Rerun on the
    // same handle depend on.
    Motion m = Value(4, 1).Curve(Easing::Linear).Keep().Repeat(2)
                   .WhenRoundDone([&] { heard.push_back("round"); })
                   .WhenDone([&] { heard.push_back("done"); })
                   .WhenRewound([&] { heard.push_back("rewound"); });
    int advanced = 0;
    m.WhenAdvanced([&] { ++advanced; });
    m.Hold();
    StepFrames(10);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(advanced, 0);
    m.Resume();
    StepSeconds(0.5f);
    EXPECT_NEAR(value, 2, 1e-3f);
    EXPECT_EQ(advanced, 25);
    // Seek applies the value without a frame: 0.25 s into round two is 4 * 0.25 = 1. Passing the
    // end of round one reports that round once.
    m.Seek(1.25f);  // into the second round
    EXPECT_NEAR(value, 1, 1e-3f);
    EXPECT_THAT(heard, ElementsAre("round"));
    m.Finish();
    EXPECT_EQ(value, 4);
    EXPECT_THAT(heard, ElementsAre("round", "round", "done"));
    EXPECT_TRUE(m.IsAlive());  // kept
    // From the end at 2 s, 2.1 s is enough to pass the start. Crossing the round boundary
    // backwards adds no "round".
    m.RunBackwards();
    StepSeconds(2.1f);
    EXPECT_EQ(value, 0);
    EXPECT_THAT(heard, ElementsAre("round", "round", "done", "rewound"));
    EXPECT_FALSE(m.IsPlaying());
    m.Rerun();  // no callbacks on the jump back
    StepSeconds(0.5f);
    EXPECT_NEAR(value, 2, 1e-3f);
    // Cancel leaves the value where it stands and reports nothing, so heard keeps its four
    // entries.
    m.Cancel();
    StepFrames(5);
    EXPECT_NEAR(value, 2, 1e-3f);
    EXPECT_EQ(heard.size(), 4u);
}

TEST_F(Motions_, ShortcutsMoveTheirTransformAndEndQuietlyWithIt) {
    Ref<SceneObject> go = SceneObject::Create("card");
    Transform& t = go->transform();
    bool done = false;
    Motions::MoveLocalTo(t, {2, 0, 0}, 1).Curve(Easing::Linear);
    Motions::ScaleTo(t, {3, 3, 3}, 1).Curve(Easing::Linear).WhenDone([&] { done = true; });
    Motions::TurnTo(t, glm::vec3(0, 90, 0), 1).Curve(Easing::Linear);
    Step(0);
    StepSeconds(0.5f);
    EXPECT_NEAR(t.LocalPosition().x, 1, 1e-4f);
    EXPECT_NEAR(t.LocalScale().y, 2, 1e-4f);
    EXPECT_NEAR(t.EulerAngles().y, 45, 1e-2f);
    EXPECT_EQ(Motions::RunningCount(), 3u);
    Destroy(*go);
    Step();
    // This runs beyond the time the scale motion had left, so a done callback that was merely late
    // would show up.
    StepSeconds(1);
    EXPECT_FALSE(done);
    EXPECT_EQ(Motions::RunningCount(), 0u);
    EXPECT_TRUE(engine.NotLogged(LogLevel::Error));
}

TEST_F(Motions_, CancelAllOfAnObject) {
    Ref<SceneObject> a = SceneObject::Create("a");
    Ref<SceneObject> b = SceneObject::Create("b");
    Motions::MoveTo(a->transform(), {1, 1, 1}, 1);
    Motions::ScaleTo(a->transform(), {2, 2, 2}, 1);
    Motions::MoveTo(b->transform(), {1, 1, 1}, 1);
    // Only the two motions on a are counted and cancelled. No frame has run yet, so a is still at
    // its origin.
    EXPECT_EQ(Motions::CancelAllOf(a->transform()), 2u);
    StepSeconds(0.5f);
    EXPECT_EQ(a->transform().Position(), glm::vec3(0));
    EXPECT_NE(b->transform().Position(), glm::vec3(0));
}

TEST_F(Motions_, AShakeEndsWhereItBegan) {
    Ref<SceneObject> go = SceneObject::Create("card");
    Transform& t = go->transform();
    const glm::vec3 start(3, -2, 1);
    t.SetLocalPosition(start);
    struct Case { ShakeSettings s; };
    const Case cases[] = {
        {{.duration = 1, .strength = {0.1f, 0.1f, 0.1f}, .vibrato = 25, .randomness = 360, .snapping = false, .fadeOut = true}},
        {{.duration = 0.5f, .strength = {4, 4, 0}, .vibrato = 10, .randomness = 90, .snapping = true, .fadeOut = false}},
    };
    for (const Case& c : cases) {
        bool done = false;
        Motions::Shake(t, c.s).WhenDone([&] { done = true; });
        float farthest = 0;
        Step(0);
        for (int i = 0; i < 100 && !done; ++i) {
            Step();
            farthest = std::max(farthest, glm::length(t.LocalPosition() - start));
            // The final position is the exact start, so the rounding check covers just the frames
            // before done.
            if (c.s.snapping && !done) {
                EXPECT_EQ(t.LocalPosition(), glm::round(t.LocalPosition()));
            }
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(t.LocalPosition(), start);
        EXPECT_GT(farthest, 0.0f);
        // Rounding to whole units can shift each axis by up to 0.5, about 0.87 in length over
        // three axes, which the extra 1 allows for.
        EXPECT_LE(farthest, glm::length(c.s.strength) + 1.0f);
    }
}

}  // namespace
}  // namespace engine::tween
