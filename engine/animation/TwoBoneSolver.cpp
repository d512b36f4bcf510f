#include "engine/animation/TwoBoneSolver.h"

#include <algorithm>
#include <cmath>

namespace engine::animation {

namespace {

constexpr float kTiny = 1e-6f;

// The shortest rotation turning unit vector a onto unit vector b.
glm::quat Between(const glm::vec3& a, const glm::vec3& b) {
    const float d = glm::dot(a, b);
    if (d > 1 - kTiny) return glm::quat(1, 0, 0, 0);
    if (d < -1 + kTiny) {
        glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), a);
        if (glm::dot(axis, axis) < kTiny) axis = glm::cross(glm::vec3(0, 1, 0), a);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    return glm::angleAxis(std::acos(std::clamp(d, -1.0f, 1.0f)), glm::normalize(glm::cross(a, b)));
}

// The part of v across unit vector d, as a unit vector; false when v lies along d.
bool Across(const glm::vec3& v, const glm::vec3& d, glm::vec3& out) {
    const glm::vec3 p = v - d * glm::dot(v, d);
    const float len2 = glm::dot(p, p);
    if (len2 < kTiny * std::max(1e-12f, glm::dot(v, v))) return false;
    out = p / std::sqrt(len2);
    return true;
}

}  // namespace

// The middle joint is placed first: on the circle where a sphere of the upper bone's length
// around the upper joint meets one of the lower bone's length around the goal, on the side
// the elbow points to (its current side, or `bendToward`). Each bone then turns by the
// shortest rotation onto its new direction, which keeps the twist along the bones.
TwoBoneSolution TwoBoneSolver::Solve(const TwoBoneChain& c, const glm::vec3& goal, const glm::vec3& bendToward, bool useBend) {
    TwoBoneSolution out{c.upperRotation, c.middleRotation, c.middle, c.end};
    const glm::vec3 ab = c.middle - c.upper, bc = c.end - c.middle, at = goal - c.upper;
    const float lab = glm::length(ab), lbc = glm::length(bc), lat0 = glm::length(at);
    if (lab < kTiny || lbc < kTiny || lat0 < kTiny) return out;
    const glm::vec3 d = at / lat0;
    // Out of reach the chain lies straight towards the goal; too close, it folds as far as the
    // bone lengths allow.
    const float lat = std::clamp(lat0, std::abs(lab - lbc), lab + lbc);

    glm::vec3 side;
    bool found = false;
    if (useBend) found = Across(bendToward - c.upper, d, side);
    if (!found) found = Across(ab, d, side);
    if (!found) found = Across(bendToward - c.upper, d, side);
    if (!found) found = Across(glm::vec3(0, 0, -1), d, side);
    if (!found) found = Across(glm::vec3(0, 1, 0), d, side);

    const float along = (lab * lab - lbc * lbc + lat * lat) / (2 * lat);
    const float across = std::sqrt(std::max(0.0f, lab * lab - along * along));
    const glm::vec3 middle = c.upper + d * along + side * across;
    const glm::vec3 end = c.upper + d * lat;

    const glm::quat turnUpper = Between(ab / lab, glm::normalize(middle - c.upper));
    const glm::vec3 lowerAfter = turnUpper * bc;
    const glm::quat turnLower = Between(glm::normalize(lowerAfter), glm::normalize(end - middle));

    out.upperRotation = glm::normalize(turnUpper * c.upperRotation);
    out.middleRotation = glm::normalize(turnLower * turnUpper * c.middleRotation);
    out.middle = middle;
    out.end = end;
    return out;
}

}  // namespace engine::animation
