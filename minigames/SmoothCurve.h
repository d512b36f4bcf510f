#pragma once
// A stroke's points turned into a Bezier curve that has them as its control points.

#include <vector>

#include <glm/glm.hpp>

class SmoothCurve {
public:
    // n points give n x round(max(smoothness, 1)) points along the curve, the first and last
    // equal to the first and last given.
    static std::vector<glm::vec3> MakeSmoothCurve(const std::vector<glm::vec3>& points, float smoothness);
};
