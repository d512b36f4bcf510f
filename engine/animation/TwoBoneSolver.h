#pragma once
// Bends a chain of two bones (upper arm and forearm, thigh and shin) so that its end reaches
// a point: the elbow angle comes from the triangle of the two bone lengths and the distance
// to the point, then the whole chain swings to face it. Out of reach, the chain straightens
// and points at the goal.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::animation {

struct TwoBoneChain {
    // Positions and rotations in one common space (the skeleton's).
    glm::vec3 upper{0.0f}, middle{0.0f}, end{0.0f};
    glm::quat upperRotation{1, 0, 0, 0}, middleRotation{1, 0, 0, 0};
};

struct TwoBoneSolution {
    glm::quat upperRotation{1, 0, 0, 0}, middleRotation{1, 0, 0, 0};  // same space
    glm::vec3 middle{0.0f}, end{0.0f};                                 // where the joints end up
};

class TwoBoneSolver {
public:
    // `bendToward` is a point the middle joint should lean towards (an elbow behind the arm).
    // With `useBend` it always decides the side the chain bends to; otherwise the middle joint
    // keeps the side it is on, and `bendToward` only serves when the chain lies straight.
    static TwoBoneSolution Solve(const TwoBoneChain& chain, const glm::vec3& goal, const glm::vec3& bendToward, bool useBend);
};

}  // namespace engine::animation
