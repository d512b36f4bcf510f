#pragma once

#include <vector>

#include "engine/physics2d/Area2D.h"

namespace engine::physics2d {

// A polygon through `points` (object units, either winding). It is cut into triangles fanned
// from the first point, so it may be concave as long as every point sees the first one.
// Fewer than three points, or points that enclose no area, give no shape (logged).
class PolygonArea2D : public Area2D {
public:
    const std::vector<glm::vec2>& points() const { return points_; }
    void SetPoints(std::vector<glm::vec2> points);

protected:
    void MakeShapes(const glm::vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const override;

private:
    std::vector<glm::vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

}  // namespace engine::physics2d
