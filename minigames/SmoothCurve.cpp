/*
 * Samples a Bezier curve of any degree at evenly spaced parameter values.
 */
#include "minigames/SmoothCurve.h"

#include <algorithm>
#include <cmath>

std::vector<glm::vec3> SmoothCurve::MakeSmoothCurve(const std::vector<glm::vec3>& points, float smoothness) {
    const std::size_t n = points.size();
    // With at least 2 points and s at least 1, count is 2 or more, so count - 1 below is never 0.
    if (n < 2) return points;
    const auto s = static_cast<std::size_t>(std::lround(std::max(smoothness, 1.0f)));
    const std::size_t count = n * s;
    std::vector<glm::vec3> out(count);
    std::vector<glm::vec3> work(n);
    for (std::size_t k = 0; k < count; ++k) {
        // 3 points at smoothness 2 give 6 samples, at t 0, 0.2 and so on up to 1.
        const float t = static_cast<float>(k) / static_cast<float>(count - 1);
        // de Casteljau: interpolate neighbours until one point remains.
        std::copy(points.begin(), points.end(), work.begin());
        for (std::size_t level = n - 1; level > 0; --level)
            for (std::size_t i = 0; i < level; ++i) work[i] = (1.0f - t) * work[i] + t * work[i + 1];
        out[k] = work[0];
    }
    out.front() = points.front();
    out.back() = points.back();
    return out;
}
