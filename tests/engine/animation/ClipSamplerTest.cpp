/*
 * Checks sampled poses and single curve values against numbers worked out by hand. Whole clips go
 * through ClipSampler::Pose, which fills one entry per joint and leaves the rest pose where no
 * curve applies; single curves go through Value. The fast Slerp is held against glm's exact one.
 * Rotations are compared by the angle between them, since q and -q are the same turn.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/animation/ClipSampler.h"
#include "tests/engine/animation/AnimationFixtures.h"

namespace engine::animation {
namespace {

using namespace test;

// The angle of the turn from a to b; from the vector part, which keeps its precision near 0.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
    // d is the turn that leads from a to b. Its vector part has length sin(angle / 2) and its w is
    // cos(angle / 2), so a quarter turn gives 0.707 for both, atan2 gives 45 degrees and doubling
    // gives 90. Dropping the sign of w keeps the result between 0 and 180 degrees.
    const glm::quat d = glm::inverse(glm::normalize(a)) * glm::normalize(b);
    return 2.0f * std::atan2(glm::length(glm::vec3(d.x, d.y, d.z)), std::abs(d.w));
}

// root at (0, 1, 0) walking 4 along z in 2 s; a child that turns a quarter about y, and whose
// scale steps to 2 at 1 s; a third joint the clip leaves alone.
struct Walk {
    SkeletonPtr skeleton = MakeSkeleton({{"root", -1, {0, 1, 0}}, {"child", 0, {0, 0.5f, 0}}, {"still", 1, {0.3f, 0, 0}}});
    ClipPtr clip = MakeClip("walk", 2,
                            {PositionCurve(0, {0, 2}, {{0, 1, 0}, {0, 1, 4}}),
                             RotationCurve(1, {0, 2}, {TurnY(0), TurnY(90)}),
                             ScaleCurve(1, {0, 1}, {glm::vec3(1), glm::vec3(2)}, Interpolation::Step)});
};

TEST(ClipSampler, PosesMatchTheHandWorkedValues) {
    Walk w;
    struct Case {
        float time;
        bool loop;
        glm::vec3 root;
        float childDegrees;
        float childScale;
    };
    // At 0.5 s a quarter of the 2 s clip has passed: z is 4 / 4 = 1 and the turn 90 / 4 = 22.5
    // degrees. The scale is still 1 because its step comes at 1 s.
    const Case cases[] = {
        {0.0f, true, {0, 1, 0}, 0, 1},      {0.5f, true, {0, 1, 1}, 22.5f, 1}, {1.0f, true, {0, 1, 2}, 45, 2},
        {1.5f, false, {0, 1, 3}, 67.5f, 2}, {2.5f, true, {0, 1, 1}, 22.5f, 1},  // wraps to 0.5
        {2.5f, false, {0, 1, 4}, 90, 2},    // held at the end
        {-1.0f, false, {0, 1, 0}, 0, 1},    // held at the start
        {-0.5f, true, {0, 1, 3}, 67.5f, 2}, // wraps backwards to 1.5
    };
    std::vector<JointPose> pose(3);
    for (const Case& c : cases) {
        ClipSampler::Pose(*w.skeleton, *w.clip, c.time, c.loop, pose);
        EXPECT_NEAR(glm::length(pose[0].position - c.root), 0, 1e-5f) << c.time << " loop " << c.loop;
        EXPECT_NEAR(glm::degrees(AngleBetween(pose[1].rotation, TurnY(c.childDegrees))), 0, 1e-3f) << c.time;
        EXPECT_FLOAT_EQ(pose[1].scale.x, c.childScale) << c.time;
        EXPECT_EQ(pose[1].position, glm::vec3(0, 0.5f, 0)) << "no position curve: rest";
        EXPECT_EQ(pose[2].position, glm::vec3(0.3f, 0, 0));
    }
}

TEST(ClipSampler, RotationsTakeTheShorterArcWhateverTheKeysSign) {
    // -q turns like q: the middle must be 45 degrees, not the long way round.
    const Curve c = RotationCurve(0, {0, 1}, {TurnY(0), -TurnY(90)});
    const glm::vec4 v = ClipSampler::Value(c, 0.5f);
    EXPECT_NEAR(glm::degrees(AngleBetween(ToQuat(v), TurnY(45))), 0, 1e-3f);
    // Blending the two keys without normalising would give a length of about 0.92 here, so this
    // catches a missing normalisation.
    EXPECT_NEAR(glm::length(v), 1, 1e-6f);
}

TEST(ClipSampler, StepCurvesHoldEachKeyUntilTheNext) {
    const Curve c = PositionCurve(0, {0, 1, 2}, {{0, 0, 0}, {5, 0, 0}, {9, 0, 0}}, Interpolation::Step);
    EXPECT_EQ(ClipSampler::Value(c, 0.99f).x, 0);
    // A key counts from its own time on, so exactly 1.0 already reads 5. Past the last key the
    // last value stays.
    EXPECT_EQ(ClipSampler::Value(c, 1.0f).x, 5);
    EXPECT_EQ(ClipSampler::Value(c, 1.7f).x, 5);
    EXPECT_EQ(ClipSampler::Value(c, 7.0f).x, 9);
}

TEST(ClipSampler, KeysOutOfOrderStillReadInsideTheCurve) {
    // With times this jumbled there is no right answer to compare with. What must hold is that the
    // key search ends and the result stays between the smallest and largest value, 0 and 5.
    const Curve c = PositionCurve(0, {0, 9, 9, 9, 0.1f, 5}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}});
    for (float t : {0.05f, 0.5f, 4.0f, 4.99f}) {
        const float x = ClipSampler::Value(c, t).x;
        EXPECT_GE(x, 0) << t;
        EXPECT_LE(x, 5) << t;
    }
}

TEST(ClipSampler, FastArcMatchesTheExactOneWithinItsBound) {
    // Runs from 1 to 177 degrees in steps of 4. The bound below is in radians: 2e-5 is about 0.001
    // degrees.
    for (float degrees = 1; degrees <= 179; degrees += 4) {
        const glm::quat a = glm::angleAxis(glm::radians(10.0f), glm::normalize(glm::vec3(1, 2, 0)));
        const glm::quat b = glm::angleAxis(glm::radians(degrees), glm::normalize(glm::vec3(0, 1, 1))) * a;
        for (float t = 0; t <= 1.0001f; t += 0.125f) {
            const glm::quat exact = glm::slerp(a, b, t);
            EXPECT_LT(AngleBetween(ClipSampler::Slerp(a, b, t), exact), 2e-5f) << degrees << " at " << t;
        }
    }
}

TEST(ClipSampler, CurvesThatDoNotFitTheSkeletonAreSkipped) {
    Walk w;
    // Joint 7 lies past the three joints, -1 lies before the first, and the last curve was given
    // no keys. The root must keep its rest position.
    auto clip = MakeClip("odd", 1, {PositionCurve(7, {0}, {{9, 9, 9}}), PositionCurve(-1, {0}, {{9, 9, 9}}), Curve{}});
    std::vector<JointPose> pose(3);
    ClipSampler::Pose(*w.skeleton, *clip, 0.5f, true, pose);
    EXPECT_EQ(pose[0].position, glm::vec3(0, 1, 0));
}

}  // namespace
}  // namespace engine::animation
