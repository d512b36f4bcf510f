#include <gtest/gtest.h>

#include "engine/animation/TwoBoneSolver.h"

namespace engine::animation {
namespace {

// An arm out along x from the shoulder at the origin: upper arm and forearm of length 1,
// the elbow a little behind (-z) so the bending side is known.
TwoBoneChain Arm() {
    TwoBoneChain c;
    c.upper = {0, 0, 0};
    c.middle = glm::vec3(std::sqrt(1 - 0.01f), 0, -0.1f);
    c.end = c.middle + glm::vec3(std::sqrt(1 - 0.01f), 0, 0.1f);
    return c;
}

// Where a bone ends once its joint has turned from `before` to `after`.
glm::vec3 Moved(const glm::vec3& from, const glm::vec3& bone, const glm::quat& before, const glm::quat& after) {
    return from + after * glm::inverse(before) * bone;
}

TEST(TwoBoneSolver, ReachesAReachableGoalKeepingBoneLengthsAndTheElbowsSide) {
    const TwoBoneChain arm = Arm();
    const glm::vec3 goals[] = {{1, 1, 0}, {0.3f, 0, 0.2f}, {0, -1.5f, 0.5f}, {1.2f, 0.4f, -0.9f}};
    for (const glm::vec3& goal : goals) {
        const TwoBoneSolution s = TwoBoneSolver::Solve(arm, goal, {0, 0, -1}, false);
        EXPECT_NEAR(glm::length(s.end - goal), 0, 1e-4f) << goal.x << "," << goal.y << "," << goal.z;
        EXPECT_NEAR(glm::length(s.middle - arm.upper), 1, 1e-4f);
        EXPECT_NEAR(glm::length(s.end - s.middle), 1, 1e-4f);
        // The rotations say the same as the positions.
        const glm::vec3 middle = Moved(arm.upper, arm.middle - arm.upper, arm.upperRotation, s.upperRotation);
        const glm::vec3 end = Moved(middle, arm.end - arm.middle, arm.middleRotation, s.middleRotation);
        EXPECT_NEAR(glm::length(middle - s.middle), 0, 1e-4f);
        EXPECT_NEAR(glm::length(end - goal), 0, 1e-4f);
    }
    // The elbow stays on the side it was bent to.
    const TwoBoneSolution s = TwoBoneSolver::Solve(arm, {1.5f, 0, 0}, {0, 0, 1}, false);
    EXPECT_LT(s.middle.z, 0);
    // With the hint in charge, it goes where the hint says.
    const TwoBoneSolution hinted = TwoBoneSolver::Solve(arm, {1.5f, 0, 0}, {0, 1, 0}, true);
    EXPECT_GT(hinted.middle.y, 0.1f);
    EXPECT_NEAR(glm::length(hinted.end - glm::vec3(1.5f, 0, 0)), 0, 1e-4f);
}

TEST(TwoBoneSolver, StretchesStraightTowardsAnUnreachableGoal) {
    const TwoBoneChain arm = Arm();
    const glm::vec3 goal{3, 4, 0};  // 5 away, the arm reaches 2
    const TwoBoneSolution s = TwoBoneSolver::Solve(arm, goal, {0, 0, -1}, false);
    const glm::vec3 towards = glm::normalize(goal);
    EXPECT_NEAR(glm::length(s.end - 2.0f * towards), 0, 1e-4f);
    EXPECT_NEAR(glm::length(s.middle - towards), 0, 1e-3f);
}

TEST(TwoBoneSolver, AStraightChainBendsTowardsTheHint) {
    TwoBoneChain straight;
    straight.middle = {1, 0, 0};
    straight.end = {2, 0, 0};
    const TwoBoneSolution s = TwoBoneSolver::Solve(straight, {1, 0, 0}, {0, 0, -3}, false);
    EXPECT_NEAR(glm::length(s.end - glm::vec3(1, 0, 0)), 0, 1e-4f);
    EXPECT_LT(s.middle.z, -0.5f);
    // Degenerate input leaves the chain as it was.
    const TwoBoneSolution same = TwoBoneSolver::Solve(straight, straight.upper, {0, 0, -1}, false);
    EXPECT_EQ(same.end, straight.end);
}

}  // namespace
}  // namespace engine::animation
