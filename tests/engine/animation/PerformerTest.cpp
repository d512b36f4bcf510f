/*
 * Drives performers through whole engine steps and checks what comes out: state names, playback
 * time, joint palettes, root movement and clip events. Most tests build a choreography in code,
 * make a model from it, change parameters and step, then read a joint's place from the skin's
 * palette. The clips hold or move joints by simple amounts, so the expected numbers can be worked
 * out by hand. Small components on the same object stand in for game code that plans reaches,
 * takes root movement or listens to events.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/ChoreographyBuilder.h"
#include "engine/animation/Performer.h"
#include "engine/animation/SkinPose.h"
#include "engine/core/ComponentType.h"
#include "engine/core/FrameClock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "tests/engine/animation/AnimationFixtures.h"
#include "tests/support/Harness.h"

namespace engine::animation {
namespace {

using namespace test;

// The two pointers belong to components of the object, which the Ref keeps hold of; use them only
// while the Model is around.
struct Model {
    Ref<SceneObject> object;
    Performer* performer;
    SkinPose* skin;
};

// The skeleton is given to the skin only. The performer's own skeleton is left unset, and the
// tests still expect it to play.
Model MakeModel(SkeletonPtr skeleton, ChoreographyPtr choreography, std::string name = "model") {
    Ref<SceneObject> o = SceneObject::Create(std::move(name));
    SkinPose& skin = o->Add<SkinPose>();
    skin.skeleton = std::move(skeleton);
    Performer& p = o->Add<Performer>();
    p.choreography = std::move(choreography);
    return {o, &p, &skin};
}

// The fourth column of a palette matrix is its translation, and with identity inverse bind
// matrices that is the joint's place. at() throws if the palette has not been filled that far.
glm::vec3 JointAt(const SkinPose& s, int joint) { return glm::vec3(s.palette.at(static_cast<std::size_t>(joint))[3]); }

// A failed build is reported here with its message and gives null, so the calling test carries on
// without a choreography.
ChoreographyPtr Built(const ChoreographyBuilder& b) {
    auto made = b.Build();
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error());
    return made.ok() ? made.value() : nullptr;
}

class Performer_ : public engine::test::EngineTest {
protected:
    // root -> hip -> tip: the root walks, the hip holds places, the tip is along for the ride.
    SkeletonPtr skeleton = MakeSkeleton({{"root", -1, {0, 1, 0}}, {"hip", 0, {0, 0, 0}}, {"tip", 1, {0, 0.5f, 0}}});
};

// ---- parameters ------------------------------------------------------------------------------

TEST_F(Performer_, DampedNumbersFollowTheExponentialRule) {
    ChoreographyBuilder b;
    b.Number("Forward").AddLayer("Base").AddState("Idle", HoldClip("idle", 1, {0, 0, 0}));
    Model m = MakeModel(skeleton, Built(b));
    Performer& p = *m.performer;

    // One damping time in five frames: 1 - e^-1 of the way.
    for (int i = 0; i < 5; ++i) p.SetNumber("Forward", 1.0f, 0.1f, 0.02f);
    // 5 * 0.02 s is the damping time of 0.1 s, so about 0.632 of the way is covered.
    EXPECT_NEAR(p.Number("Forward"), 1 - std::exp(-1.0f), 1e-5f);
    // Split frames end where one long frame would, and never overshoot.
    const int f = p.ParameterIndex("Forward");
    p.SetNumber(f, 0.0f);
    // Ten frames of 0.01 s each leave e^-0.1 of the distance, and together e^-1, the same as one
    // frame of 0.1 s.
    for (int i = 0; i < 10; ++i) p.SetNumber(f, 1.0f, 0.1f, 0.01f);
    const float tenSmall = p.Number(f);
    p.SetNumber(f, 0.0f);
    p.SetNumber(f, 1.0f, 0.1f, 0.1f);
    EXPECT_NEAR(tenSmall, p.Number(f), 1e-5f);
    float last = p.Number(f);
    for (int i = 0; i < 50; ++i) {
        p.SetNumber(f, 1.0f, 0.1f, 0.02f);
        EXPECT_GE(p.Number(f), last);
        EXPECT_LE(p.Number(f), 1.0f);
        last = p.Number(f);
    }
    EXPECT_NEAR(last, 1.0f, 1e-4f);  // a second later: e^-10 left
    // No damping time: at once. No frame time: no change.
    p.SetNumber(f, -3.0f, 0.0f, 0.02f);
    EXPECT_EQ(p.Number(f), -3.0f);
    p.SetNumber(f, 5.0f, 0.1f, 0.0f);
    EXPECT_EQ(p.Number(f), -3.0f);
}

TEST_F(Performer_, UnknownParametersAreWarnedAboutOnceAndIgnored) {
    ChoreographyBuilder b;
    b.Flag("Crouch").AddLayer("Base").AddState("Idle", HoldClip("idle", 1, {0, 0, 0}));
    Model m = MakeModel(skeleton, Built(b));
    // The name is misspelt on purpose: Crouch itself must stay false, and two identical calls must
    // give a single warning.
    m.performer->SetFlag("Crouhc", true);
    m.performer->SetFlag("Crouhc", true);
    EXPECT_FALSE(m.performer->Flag("Crouch"));
    int warnings = 0;
    for (const auto& line : log().Lines())
        if (line.text.find("Crouhc") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

// ---- transitions -----------------------------------------------------------------------------

TEST_F(Performer_, ATriggerTakesItsTransitionOnce) {
    ChoreographyBuilder b;
    b.Trigger("Shoot").AddLayer("Base");
    b.AddState("Aim", HoldClip("aim", 1, {0, 0, 0}));
    b.AddState("Shot", HoldClip("shot", 1, {0, 0, 1}, 0.5f)).Once();
    b.AddTransition("Aim", "Shot").When("Shoot", Check::Fired).Blend(0);
    // No condition on the way back: Shot lasts 0.5 s, plays once and returns to Aim by its exit
    // time alone.
    b.AddTransition("Shot", "Aim").ExitAt(1).Blend(0);
    Model m = MakeModel(skeleton, Built(b));
    Performer& p = *m.performer;

    Step();
    EXPECT_EQ(p.StateName(), "Aim");
    p.Fire("Shoot");
    int entries = 0;
    std::string_view was = p.StateName();
    for (int i = 0; i < 100; ++i) {  // 2 s
        Step();
        // Counts changes into Shot and not the steps spent there, which are about 25 for a clip of
        // 0.5 s.
        if (p.StateName() == "Shot" && was != "Shot") ++entries;
        was = p.StateName();
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(p.StateName(), "Aim");
    EXPECT_FALSE(p.IsFired("Shoot"));  // used up by the transition

    // Fired where nothing listens, it waits for the state that uses it.
    p.JumpTo("Shot");
    p.Fire("Shoot");
    Step();
    EXPECT_TRUE(p.IsFired("Shoot"));
    // Enough for Shot's 0.5 s to end, Aim to take the waiting trigger and Shot to start again, but
    // too short for that second Shot to finish.
    StepSeconds(0.6f);
    EXPECT_EQ(p.StateName(), "Shot");  // came back to Aim, which took it at once
    EXPECT_FALSE(p.IsFired("Shoot"));
}

// During a fade StateName still gives the state being left and NextStateName the one being
// entered; when the fade is over the new state's name moves to StateName.
TEST_F(Performer_, AnyStateTransitionsCrossFadeAndReportBothStates) {
    ChoreographyBuilder b;
    b.Trigger("Jump").Flag("OnGround", true).AddLayer("Base");
    b.AddState("Grounded", HoldClip("ground", 1, {0, 0, 0}));
    b.AddState("Airborne", HoldClip("air", 1, {0, 2, 0}));
    b.AddTransitionFromAny("Airborne").When("Jump", Check::Fired).Blend(0.2f);
    b.AddTransition("Airborne", "Grounded").When("OnGround").ExitAt(0.5f).Blend(0);
    Model m = MakeModel(skeleton, Built(b));
    Performer& p = *m.performer;
    Step();
    p.Fire("Jump");
    Step();  // the fade starts at this step's end
    EXPECT_EQ(p.StateName(), "Grounded");
    EXPECT_TRUE(p.IsFading());
    EXPECT_EQ(p.NextStateName(), "Airborne");
    StepFrames(5);  // 0.1 s of 0.2: half way
    EXPECT_NEAR(JointAt(*m.skin, 1).y, 1 + 1.0f, 1e-4f);  // root at 1, hip half way to 2
    p.Fire("Jump");  // already heading there: no restart
    StepFrames(5);
    EXPECT_FALSE(p.IsFading());
    EXPECT_EQ(p.StateName(), "Airborne");
    EXPECT_NEAR(JointAt(*m.skin, 1).y, 3, 1e-4f);
    EXPECT_TRUE(p.IsFired("Jump"));  // not used: the transition was skipped
    // Exit time 0.5 with the flag set: back on the ground at the first crossing of 0.5.
    float crossed = -1;
    // 100 steps are 2 s, two loops of the 1 s clip, so a crossing of the exit time is bound to
    // come. -1 stands for not seen yet.
    for (int i = 0; i < 100 && crossed < 0; ++i) {
        Step();
        if (p.StateName() == "Grounded") crossed = p.NormalisedTime();
    }
    EXPECT_GE(crossed, 0);
}

// An exit time below 1 is a point in each loop: 0.75 also means 1.75 and so on. The conditions
// must hold when the point is crossed, and a flag set just after it does not bring that crossing
// back.
TEST_F(Performer_, ExitTimesBelowOneComeRoundEveryLoop) {
    ChoreographyBuilder b;
    b.Flag("Go").AddLayer("Base");
    b.AddState("Loop", HoldClip("loop", 1, {0, 0, 0}));
    b.AddState("Next", HoldClip("next", 1, {0, 0, 0}));
    b.AddTransition("Loop", "Next").When("Go").ExitAt(0.75f).Blend(0);
    Model m = MakeModel(skeleton, Built(b));
    Performer& p = *m.performer;
    StepSeconds(0.9f);
    p.SetFlag("Go", true);  // 0.75 has gone by in this loop: wait for the next one
    StepSeconds(0.8f);      // 1.7
    EXPECT_EQ(p.StateName(), "Loop");
    StepSeconds(0.1f);  // 1.8: crossed 1.75
    EXPECT_EQ(p.StateName(), "Next");
}

// ---- time -----------------------------------------------------------------------------------

TEST_F(Performer_, NormalisedTimeCountsLoopsAndThePoseWraps) {
    ChoreographyBuilder b;
    b.AddLayer("Base");
    b.AddState("Walk", MakeClip("walk", 1, {PositionCurve(1, {0, 1}, {{0, 0, 0}, {0, 0, 4}})}));
    b.AddState("Fall", MakeClip("fall", 1, {PositionCurve(1, {0, 1}, {{0, 0, 0}, {0, -4, 0}})})).Once();
    Model m = MakeModel(skeleton, Built(b));
    Performer& p = *m.performer;
    StepSeconds(2.5f);
    EXPECT_NEAR(p.NormalisedTime(), 2.5f, 1e-4f);
    EXPECT_NEAR(p.NormalisedTime() - std::floor(p.NormalisedTime()), 0.5f, 1e-4f);
    EXPECT_NEAR(JointAt(*m.skin, 1).z, 2, 1e-3f);  // as at 0.5 s

    p.pace = 2;  // twice as fast
    StepSeconds(0.25f);
    // 0.25 s at pace 2 adds half a loop: 2.5 + 0.5 = 3.0.
    EXPECT_NEAR(p.NormalisedTime(), 3.0f, 1e-4f);
    p.pace = -1;  // counts as stopped
    StepSeconds(0.25f);
    EXPECT_NEAR(p.NormalisedTime(), 3.0f, 1e-4f);
    p.pace = 1;

    // A jump starts the new state's time at zero, so the 2.5 below is counted from here and not
    // from the 3.0 reached by Walk.
    p.JumpTo("Fall");
    StepSeconds(2.5f);
    EXPECT_NEAR(p.NormalisedTime(), 2.5f, 1e-4f);  // goes on counting ...
    // The root rests at height 1 and the hip's curve ends at -4.
    EXPECT_NEAR(JointAt(*m.skin, 1).y, 1 - 4, 1e-4f);  // ... while the pose holds the end
}

TEST_F(Performer_, MixedClipsKeepStepAndAStateCanTakeItsSpeedFromAParameter) {
    // A 1 s and a 3 s clip half and half: one loop of the mix lasts 2 s, and each clip is
    // sampled at the same share of its own length.
    ChoreographyBuilder b;
    b.Number("x", 0.5f).Number("Rate", 1).AddLayer("Base");
    b.AddLine("Walk", "x", {{MakeClip("short", 1, {PositionCurve(1, {0, 1}, {{0, 0, 0}, {0, 0, 1}})}), {0, 0}},
                            {MakeClip("long", 3, {PositionCurve(1, {0, 3}, {{0, 0, 0}, {0, 0, 3}})}), {1, 0}}})
        .SpeedFrom("Rate");
    Model m = MakeModel(skeleton, Built(b));
    Performer& p = *m.performer;
    StepSeconds(0.5f);
    // 0.5 s of a 2 s loop is a share of 0.25.
    EXPECT_NEAR(p.NormalisedTime(), 0.25f, 1e-4f);
    // At that share the short clip is read at 0.25 s, where z is 0.25, and the long one at 0.75 s,
    // where z is 0.75. Half of each gives 0.5.
    EXPECT_NEAR(JointAt(*m.skin, 1).z, 0.5f * 0.25f + 0.5f * 0.75f, 1e-4f);
    p.SetNumber("Rate", 3);
    StepSeconds(0.5f);
    // At three times the speed 0.5 s counts as 1.5 s, which is 0.75 of the loop: 0.25 + 0.75 = 1.
    EXPECT_NEAR(p.NormalisedTime(), 1.0f, 1e-4f);
}

TEST_F(Performer_, PhysicsTimedPerformersStepWithTheFixedSteps) {
    ChoreographyBuilder b;
    b.AddLayer("Base").AddState("Walk", HoldClip("walk", 1, {0, 0, 0}, 10));
    Model frame = MakeModel(skeleton, Built(b), "frame");
    // Both models share one choreography; playback time belongs to each performer, or the two
    // could not end at different times.
    Model fixed = MakeModel(skeleton, frame.performer->choreography, "fixed");
    fixed.performer->stepping = Stepping::WithPhysics;
    Step(0.05f);  // two fixed steps of 0.02, the rest carried
    // The clip is 10 s long, so normalised time times 10 gives the seconds played: 0.05 for the
    // frame, and 2 * 0.02 = 0.04 for the fixed steps.
    EXPECT_NEAR(frame.performer->NormalisedTime() * 10, 0.05f, 1e-5f);
    EXPECT_NEAR(fixed.performer->NormalisedTime() * 10, 0.04f, 1e-5f);
}

// ---- mixing -----------------------------------------------------------------------------------

TEST_F(Performer_, APlaneMixAtKnownPointsGivesTheWorkedWeights) {
    // Five poses of the hip: in place, and one unit forward, back, left and right.
    ChoreographyBuilder b;
    // Each clip holds the hip at the place that matches its point on the plane, x to x and y to z,
    // so the hip's position shows the weights directly. The clips do not move, so it does not
    // matter how much time has passed when a case is checked.
    b.Number("velx").Number("vely").AddLayer("Base");
    b.AddPlane("Move", "velx", "vely",
               {{HoldClip("idle", 1, {0, 0, 0}), {0, 0}},
                {HoldClip("fwd", 1, {0, 0, 1}), {0, 1}},
                {HoldClip("back", 1, {0, 0, -1}), {0, -1}},
                {HoldClip("left", 1, {-1, 0, 0}), {-1, 0}},
                {HoldClip("right", 1, {1, 0, 0}), {1, 0}}});
    Model m = MakeModel(skeleton, Built(b));
    Performer& p = *m.performer;
    struct Case {
        glm::vec2 at;
        glm::vec3 hip;
    };
    // (0.5, 0.5): idle, fwd and right each get a band of 0.5, back and left none -> a third each.
    // (0, 0.25): idle 0.75 and fwd 0.25 along their band (back and left/right bands cut to
    // 0.75 and 0.875 for idle... all others 0): (0, 0, 0.25).
    const Case cases[] = {
        {{0, 0}, {0, 0, 0}}, {{0, 1}, {0, 0, 1}}, {{-1, 0}, {-1, 0, 0}},
        {{0.5f, 0.5f}, {1 / 3.0f, 0, 1 / 3.0f}}, {{0, 0.25f}, {0, 0, 0.25f}},
    };
    for (const Case& c : cases) {
        // Without a damping time the value is set at once, so one step shows the full effect.
        p.SetNumber("velx", c.at.x);
        p.SetNumber("vely", c.at.y);
        Step();
        EXPECT_NEAR(glm::length(JointAt(*m.skin, 1) - (glm::vec3(0, 1, 0) + c.hip)), 0, 1e-4f) << c.at.x << "," << c.at.y;
    }
}

TEST(ClipMix, PlaneWeightsSumToOneAndLineWeightsShareByDistance) {
    // Uses the mix on its own, with no performer. The first number of an entry is a clip index and
    // the pair is its place; Weights writes one weight per entry into the caller's array.
    ClipMix plane;
    plane.kind = MixKind::Plane;
    plane.entries = {{0, {0, 0}}, {1, {0, 1}}, {2, {0, -1}}, {3, {-1, 0}}, {4, {1, 0}}};
    plane.Prepare();
    float w[5];
    plane.Weights({0.5f, 0.5f}, w);
    EXPECT_NEAR(w[0], 1 / 3.0f, 1e-6f);
    EXPECT_NEAR(w[1], 1 / 3.0f, 1e-6f);
    EXPECT_NEAR(w[4], 1 / 3.0f, 1e-6f);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], 0);
    // Two of these points lie far outside the five poses. Even there no weight may be negative and
    // the sum must stay 1, or the mixed pose would overshoot.
    for (glm::vec2 p : {glm::vec2(3, 3), glm::vec2(-0.2f, 0.7f), glm::vec2(0, -5)}) {
        plane.Weights(p, w);
        float sum = 0;
        for (float v : w) {
            EXPECT_GE(v, 0);
            sum += v;
        }
        EXPECT_NEAR(sum, 1, 1e-5f);
    }
    ClipMix line;
    line.kind = MixKind::Line;
    line.entries = {{0, {1, 0}}, {1, {0, 0}}, {2, {0.5f, 0}}};  // sorted by Prepare
    line.Prepare();
    float l[3];
    // Weights follow the sorted order 0, 0.5, 1 and not the order given above. 0.75 lies midway
    // between the last two, so each gets half.
    line.Weights({0.75f, 0}, l);
    EXPECT_EQ(line.entries[1].at.x, 0.5f);
    EXPECT_NEAR(l[1], 0.5f, 1e-6f);
    EXPECT_NEAR(l[2], 0.5f, 1e-6f);
    // Beyond either end the nearest entry takes all the weight; nothing is extrapolated.
    line.Weights({-4, 0}, l);
    EXPECT_EQ(l[0], 1);
    line.Weights({4, 0}, l);
    EXPECT_EQ(l[2], 1);
}

TEST_F(Performer_, AMaskedUpperLayerOverridesOnlyItsJoints) {
    ChoreographyBuilder b;
    b.AddLayer("Base");
    b.AddState("Stand", MakeClip("stand", 1, {PositionCurve(1, {0}, {{0, 0, 0}}), PositionCurve(2, {0}, {{0, 0.5f, 0}})}));
    b.AddLayer("Arms", 0.5f, {"tip"});
    // States go to the layer added last. This clip also moves the hip to x = 5, outside the mask,
    // to show that the movement is held back.
    b.AddState("Wave", MakeClip("wave", 1, {PositionCurve(1, {0}, {{5, 0, 0}}), PositionCurve(2, {0}, {{2, 0.5f, 0}})}));
    Model m = MakeModel(skeleton, Built(b));
    Step();
    EXPECT_NEAR(JointAt(*m.skin, 1).x, 0, 1e-5f);      // hip: outside the mask
    // The base holds the tip at x = 0 and the upper layer at 2; a weight of 0.5 gives 1.
    EXPECT_NEAR(JointAt(*m.skin, 2).x, 1, 1e-5f);      // tip: half way to 2
    m.performer->SetLayerWeight(1, 1);
    Step();
    EXPECT_NEAR(JointAt(*m.skin, 2).x, 2, 1e-5f);
}

// ---- root motion --------------------------------------------------------------------------

struct Taker : Component, RootMotionTaker {
    glm::vec3 total{0.0f};
    glm::vec3 lastRoot{0.0f};
    int calls = 0;
    void OnRootStep(Performer&, const RootStep& step) override {
        // Sums the changes so that a test can compare the whole distance; the object itself is not
        // moved here.
        total += step.positionChange;
        lastRoot = step.rootPosition;
        ++calls;
    }
};

class RootMotion_ : public Performer_ {
protected:
    // 2 units forward per 1 s loop; the root bobs up by 0.2 half way.
    ChoreographyPtr Walk() {
        ChoreographyBuilder b;
        b.AddLayer("Base").AddState(
            "Walk", MakeClip("walk", 1, {PositionCurve(0, {0, 0.5f, 1}, {{0, 1, 0}, {0, 1.2f, 1}, {0, 1, 2}})}));
        return Built(b);
    }
};

TEST_F(RootMotion_, MovesTheObjectByTheClipsRootDisplacement) {
    Model m = MakeModel(skeleton, Walk());
    m.performer->moveWithRoot = true;
    m.object->transform().SetRotation(TurnY(90));  // the model's forward is world +x
    // 1.5 s at 2 units a second is 3 units. At 1 s the clip's root jumps from z = 2 back to 0, and
    // that jump must not be taken for movement. Turned by 90 degrees about y, the model's +z
    // points along world +x.
    StepSeconds(1.5f);                               // across a loop's end
    EXPECT_NEAR(glm::length(m.object->transform().Position() - glm::vec3(3, 0, 0)), 0, 1e-3f);
    // The root itself stays over the model, keeping its height from the clip.
    EXPECT_NEAR(JointAt(*m.skin, 0).x, 0, 1e-5f);
    EXPECT_NEAR(JointAt(*m.skin, 0).z, 0, 1e-5f);
    // 1.5 s is half way through the second loop, where the root's curve is at its highest.
    EXPECT_NEAR(JointAt(*m.skin, 0).y, 1.2f, 1e-3f);
}

TEST_F(RootMotion_, OffLeavesTheObjectAndTheRootInPlace) {
    // moveWithRoot is left at its default, which is off.
    Model m = MakeModel(skeleton, Walk());
    StepSeconds(1.5f);
    EXPECT_EQ(m.object->transform().Position(), glm::vec3(0.0f));
    EXPECT_NEAR(JointAt(*m.skin, 0).z, 0, 1e-5f);
    // 2 units a second over a step of 0.02 s is 0.04.
    EXPECT_NEAR(m.performer->LastRootStep().positionChange.z, 2 * 0.02f, 1e-4f);  // still measured
}

TEST_F(RootMotion_, ATakerGetsTheMovementInstead) {
    Model m = MakeModel(skeleton, Walk());
    m.performer->moveWithRoot = true;
    // The taker sits on the same object as the performer. Although moveWithRoot is on, the object
    // must stay where it is put, since moving it is now the taker's task.
    Taker& taker = m.object->Add<Taker>();
    m.object->transform().SetPosition({5, 0, 0});
    StepSeconds(0.5f);
    EXPECT_EQ(m.object->transform().Position(), glm::vec3(5, 0, 0));
    EXPECT_NEAR(taker.total.z, 1, 1e-3f);
    // 0.5 s is 25 steps of 0.02 s, with one call for each.
    EXPECT_EQ(taker.calls, 25);
    // The object stays at (5, 0, 0), so the reported root position is that place plus the last
    // step's 0.04. Its y is 0: the root's height in the clip is not part of it.
    EXPECT_NEAR(glm::length(taker.lastRoot - glm::vec3(5, 0, 0.04f)), 0, 1e-4f);
}

// ---- limbs --------------------------------------------------------------------------------

struct Reacher : Component, ReachPlanner {
    glm::vec3 target{0.0f};
    float weight = 1;
    glm::quat turn{1, 0, 0, 0};
    float turnWeight = 0;
    void OnReachPass(Performer& p) override {
        // All four values are written on each pass, so a change made by the test takes effect at
        // the next step. With both weights at 0 the arm keeps the clip's pose.
        LimbGoal& g = p.Goal(Limb::RightArm);
        g.position = target;
        g.positionWeight = weight;
        g.rotation = turn;
        g.rotationWeight = turnWeight;
    }
};

TEST_F(Performer_, AReachPlannerBendsTheArmOntoItsGoal) {
    // At rest the arm points straight along +x from the shoulder at (0, 1.5, 0), with two bones of
    // length 1.
    auto arm = MakeSkeleton({{"root", -1, {0, 0, 0}},
                             {"RightShoulder", 0, {0, 1.5f, 0}},
                             {"RightElbow", 1, {1, 0, 0}},
                             {"RightHand", 2, {1, 0, 0}}});
    ChoreographyBuilder b;
    b.AddLayer("Base").AddState("Rest", HoldClip("rest", 0, {0, 0, 0}));
    Model m = MakeModel(arm, Built(b));
    m.object->transform().SetPosition({10, 0, 0});
    Reacher& r = m.object->Add<Reacher>();
    // The goal is in world space, so it includes the object's x of 10; the palette is in the
    // model's space, and the check below leaves the 10 out. From the shoulder the goal is (1, 1,
    // 0.5) away, a length of 1.5, so the elbow has to bend.
    r.target = {10 + 1, 1.5f + 1, 0.5f};  // within the arm's length of 2
    Step();
    EXPECT_NEAR(glm::length(JointAt(*m.skin, 3) - glm::vec3(1, 2.5f, 0.5f)), 0, 1e-4f);
    EXPECT_NEAR(glm::length(JointAt(*m.skin, 2) - JointAt(*m.skin, 1)), 1, 1e-4f);  // bones keep their length
    // The hand's own turn follows the goal's rotation, the reach unchanged.
    r.turn = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
    r.turnWeight = 1;
    Step();
    const glm::mat3 hand(m.skin->palette[3]);
    // Compares where the hand's x axis points: 30 degrees about z turns it to about (0.87, 0.5,
    // 0).
    EXPECT_NEAR(glm::length(hand * glm::vec3(1, 0, 0) - r.turn * glm::vec3(1, 0, 0)), 0, 1e-4f);
    EXPECT_NEAR(glm::length(JointAt(*m.skin, 3) - glm::vec3(1, 2.5f, 0.5f)), 0, 1e-4f);
    r.weight = 0;
    r.turnWeight = 0;
    Step();
    EXPECT_NEAR(glm::length(JointAt(*m.skin, 3) - glm::vec3(2, 1.5f, 0)), 0, 1e-5f);  // back to the clip's pose
}

// ---- events -----------------------------------------------------------------------------------

struct Listener : Component, ClipEventListener {
    std::vector<std::string> heard;
    std::vector<float> weights;
    void OnClipEvent(Performer&, const ClipEventNotice& e) override {
        heard.emplace_back(e.name);
        weights.push_back(e.weight);
    }
};

// The event at 0.5 in a 1 s clip is passed at 0.5, 1.5, 2.5 and 3.5. A step tells each passing it
// covers, so a step of 2.2 s can tell two. Advance is called directly to choose the length of each
// step freely.
TEST_F(Performer_, ClipEventsAreToldOncePerPassingEvenWhenAStepJumpsOverThem) {
    ChoreographyBuilder b;
    b.AddLayer("Base");
    b.AddState("Draw", MakeClip("draw", 1, {PositionCurve(1, {0, 1}, {{0, 0, 0}, {0, 0, 0}})}, {{0.5f, "LaunchArrow"}}));
    Model m = MakeModel(skeleton, Built(b));
    Listener& l = m.object->Add<Listener>();
    Performer& p = *m.performer;
    struct Case {
        float step;
        std::size_t heardSoFar;
    };
    const Case steps[] = {
        {0.3f, 0},  // 0.3
        {0.4f, 1},  // 0.7: jumped over 0.5
        {0.2f, 1},  // 0.9
        {1.0f, 2},  // 1.9: past 1.5
        {0.0f, 2},  // standing still tells nothing
        {2.2f, 4},  // 4.1: past 2.5 and 3.5
    };
    for (const Case& c : steps) {
        p.Advance(c.step);
        EXPECT_EQ(l.heard.size(), c.heardSoFar) << "at " << p.NormalisedTime();
    }
    EXPECT_EQ(l.heard.front(), "LaunchArrow");
    // The clip plays alone, so its events carry the full weight.
    EXPECT_EQ(l.weights.front(), 1.0f);
}

// Start lies at time 0 and must be told although no step passes over it from before. End lies at
// the clip's very end. The state plays once while its time goes on counting for the rest of the 2
// s, and neither event may be told again.
TEST_F(Performer_, AnEventAtTheStartIsToldOnEntryAndAClampedClipTellsItsEventsOnce) {
    ChoreographyBuilder b;
    b.Trigger("Shoot").AddLayer("Base");
    b.AddState("Idle", HoldClip("idle", 1, {0, 0, 0}));
    b.AddState("Shoot", MakeClip("shoot", 0.5f, {PositionCurve(1, {0}, {{0, 0, 0}})}, {{0, "Start"}, {0.5f, "End"}})).Once();
    b.AddTransition("Idle", "Shoot").When("Shoot", Check::Fired).Blend(0);
    Model m = MakeModel(skeleton, Built(b));
    Listener& l = m.object->Add<Listener>();
    Step();
    m.performer->Fire("Shoot");
    StepSeconds(2);
    EXPECT_EQ(l.heard, (std::vector<std::string>{"Start", "End"}));
}

// ---- output -------------------------------------------------------------------------------

TEST_F(Performer_, PalettesAreInEachSkinsSpaceAndJointObjectsFollow) {
    ChoreographyBuilder b;
    b.AddLayer("Base").AddState("Lean", MakeClip("lean", 1, {RotationCurve(1, {0}, {TurnY(90)})}));
    auto choreography = Built(b);
    Ref<SceneObject> model = SceneObject::Create("model");
    // The performer sits on the model and the skin on a child object, and no pointer links them:
    // the performer has to find the skin below it.
    Performer& p = model->Add<Performer>();
    p.choreography = choreography;
    // As model loading makes it: an armature, joint objects below it, a skinned mesh beside.
    Ref<SceneObject> armature = SceneObject::Create("armature", &model->transform());
    armature->transform().SetLocalPosition({0, 0, 2});
    std::vector<Ref<Transform>> joints;
    Transform* parent = &armature->transform();
    // Each object becomes the parent of the next. This fits only because the test skeleton is a
    // single chain, root to hip to tip; a branching one would need the joints' parent indexes.
    for (const auto& joint : skeleton->joints) {
        Ref<SceneObject> o = SceneObject::Create(joint.name, parent);
        joints.emplace_back(&o->transform());
        parent = &o->transform();
    }
    Ref<SceneObject> mesh = SceneObject::Create("mesh", &model->transform());
    mesh->transform().SetLocalPosition({0, 0, -1});
    SkinPose& skin = mesh->Add<SkinPose>();
    skin.skeleton = skeleton;
    skin.jointObjects = joints;
    // The version starts at 0 and goes up by one with each step that writes the palette.
    EXPECT_EQ(skin.version, 0u);
    Step();
    EXPECT_EQ(skin.version, 1u);
    ASSERT_EQ(skin.palette.size(), 3u);
    // tip: at (0, 1, 0) + hip turned a quarter: (0, 0.5, 0) stays; armature +2, mesh -1 in z.
    EXPECT_NEAR(glm::length(JointAt(skin, 2) - glm::vec3(0, 1.5f, 3)), 0, 1e-5f);
    // Joint objects are checked in world space: the armature's z of 2 counts and the mesh's offset
    // does not, hence 2 here and 3 in the palette.
    EXPECT_NEAR(glm::length(joints[2]->Position() - glm::vec3(0, 1.5f, 2)), 0, 1e-5f);
    // A turn of 90 degrees about y takes +x to -z.
    const glm::vec3 tipSide = joints[2]->Right();
    EXPECT_NEAR(glm::length(tipSide - glm::vec3(0, 0, -1)), 0, 1e-5f);  // turned with the hip
    Step();
    EXPECT_EQ(skin.version, 2u);
}

TEST_F(Performer_, TheSamePlaybackGivesTheSamePalettes) {
    ChoreographyBuilder b;
    b.Number("x").AddLayer("Base");
    b.AddLine("Go", "x", {{MakeClip("a", 0.7f, {RotationCurve(1, {0, 0.7f}, {TurnY(0), TurnY(80)})}), {0, 0}},
                          {MakeClip("b", 1.3f, {RotationCurve(1, {0, 1.3f}, {TurnY(0), TurnY(-50)})}), {1, 0}}});
    auto c = Built(b);
    Model one = MakeModel(skeleton, c, "one"), two = MakeModel(skeleton, c, "two");
    for (int i = 0; i < 60; ++i) {
        one.performer->SetNumber("x", 0.5f + 0.5f * std::sin(i * 0.1f), 0.1f, 0.02f);
        two.performer->SetNumber("x", 0.5f + 0.5f * std::sin(i * 0.1f), 0.1f, 0.02f);
        Step();
    }
    // Compares the bytes with no tolerance, so the two performers must do the same arithmetic in
    // the same order. State shared through the common choreography would show up here as a
    // difference.
    EXPECT_EQ(std::memcmp(one.skin->palette.data(), two.skin->palette.data(), one.skin->palette.size() * sizeof(glm::mat4)), 0);
}

// A performer lacking a part stays idle: its state name is empty and JumpTo returns false.
TEST_F(Performer_, NoChoreographyOrSkeletonMeansNothingPlays) {
    Ref<SceneObject> o = SceneObject::Create("bare");
    Performer& p = o->Add<Performer>();
    Step();
    EXPECT_FALSE(p.IsReady());
    EXPECT_EQ(p.StateName(), "");
    EXPECT_FALSE(p.JumpTo("Walk"));
    ChoreographyBuilder b;
    b.AddLayer("Base").AddState("Idle", HoldClip("idle", 1, {0, 0, 0}));
    p.choreography = Built(b);
    Step();
    EXPECT_FALSE(p.IsReady());  // still no skeleton
    // The parts may come in any order and at any time: the next step picks this one up without a
    // call to Rebind.
    p.skeleton = skeleton;
    Step();
    EXPECT_TRUE(p.IsReady());
    EXPECT_EQ(p.StateName(), "Idle");
}

TEST_F(Performer_, SceneFilesKnowItByNameAndCopiesPlayOnTheirOwn) {
    const ComponentType* type = ComponentType::Find("Performer");
    ASSERT_NE(type, nullptr);
    // Fields are looked up by their text names, so renaming one of these members makes the test
    // fail.
    for (const char* field : {"choreographyPath", "pace", "moveWithRoot"}) EXPECT_NE(type->FindField(field), nullptr) << field;

    ChoreographyBuilder b;
    b.AddLayer("Base").AddState("A", HoldClip("a", 1, {0, 0, 0}));
    b.AddState("B", HoldClip("b", 1, {0, 0, 0}));
    Model m = MakeModel(skeleton, Built(b));
    m.performer->pace = 0.5f;
    m.performer->JumpTo("B");
    Step();
    Performer* copied = Copy(*m.performer);
    ASSERT_NE(copied, nullptr);
    Performer& copy = *copied;
    SkinPose* copySkin = copy.sceneObject().Find<SkinPose>();
    ASSERT_NE(copySkin, nullptr);
    // Read from the copy and not assumed to be 0, since the check below is about the one step that
    // follows.
    const uint64_t copiedVersion = copySkin->version;
    Step();
    EXPECT_EQ(copy.pace, 0.5f);
    // Settings such as pace are copied but the playback is not: the original was in B, and the
    // copy starts in A, the first state.
    EXPECT_EQ(copy.StateName(), "A");  // its own playback, from the start
    EXPECT_EQ(m.performer->StateName(), "B");
    EXPECT_EQ(copySkin->version, copiedVersion + 1);  // it drives the copy's skin
    // Two steps, two writes. A copy still tied to the original's skin would have made it three.
    EXPECT_EQ(m.skin->version, 2u);
}

}  // namespace
}  // namespace engine::animation
