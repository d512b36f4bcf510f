/*
 * Turns the settings of boxes, circles and polygons into Box2D shapes in the object's own space,
 * with scale and offset already applied. The setters only store a value and call Reshape;
 * Area2D::Place asks for the shapes later and gives the body its position and angle.
 */
#include <cmath>
#include <memory>

#include "engine/core/Log.h"
#include "engine/physics2d/BoxArea2D.h"
#include "engine/physics2d/CircleArea2D.h"
#include "engine/physics2d/PolygonArea2D.h"
#include "engine/physics2d/World2D.h"

namespace engine::physics2d {

namespace {
// Box2D refuses shapes thinner than its tolerance; keep them just above it.
constexpr float kThinnest = 0.001f;
}

void BoxArea2D::SetSize(const glm::vec2& size) {
    size_ = size;
    Reshape();
}

void BoxArea2D::MakeShapes(const glm::vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const {
    // SetAsBox takes half extents: size (2, 1) at scale (3, 1) gives (3, 0.5). A zero side becomes
    // kThinnest.
    const glm::vec2 half = glm::max(glm::abs(size_) * scale * 0.5f, glm::vec2(kThinnest));
    const glm::vec2 centre = offset() * scale;
    auto box = std::make_unique<b2PolygonShape>();
    box->SetAsBox(half.x, half.y, b2Vec2(centre.x, centre.y), 0);
    out.push_back(std::move(box));
}

void CircleArea2D::SetRadius(float radius) {
    radius_ = radius;
    Reshape();
}

void CircleArea2D::MakeShapes(const glm::vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const {
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = std::max(std::abs(radius_) * std::max(scale.x, scale.y), kThinnest);
    const glm::vec2 centre = offset() * scale;
    circle->m_p.Set(centre.x, centre.y);
    out.push_back(std::move(circle));
}

void PolygonArea2D::SetPoints(std::vector<glm::vec2> points) {
    points_ = std::move(points);
    Reshape();
}

void PolygonArea2D::MakeShapes(const glm::vec2& scale, std::vector<std::unique_ptr<b2Shape>>& out) const {
    std::vector<b2Vec2> p;
    for (const glm::vec2& v : points_) {
        const glm::vec2 w = (v + offset()) * scale;
        if (!std::isfinite(w.x) || !std::isfinite(w.y)) continue;
        p.emplace_back(w.x, w.y);
    }
    // Four points give the triangles 0-1-2 and 0-2-3. Writing i + 1 < size keeps the unsigned
    // count from wrapping when there are no points.
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        const b2Vec2 tri[3] = {p[0], p[i], p[i + 1]};
        // The cross product is twice the signed area; its sign depends on the winding, so only the
        // size is compared.
        const float area = b2Cross(tri[1] - tri[0], tri[2] - tri[0]);
        // Box2D cannot hold a sliver, nor corners it would weld into one.
        if (std::abs(area) < kThinnest * kThinnest) continue;
        const float weld = 4 * b2_linearSlop;
        if (b2DistanceSquared(tri[0], tri[1]) < weld * weld || b2DistanceSquared(tri[1], tri[2]) < weld * weld ||
            b2DistanceSquared(tri[0], tri[2]) < weld * weld)
            continue;
        auto shape = std::make_unique<b2PolygonShape>();
        shape->Set(tri, 3);
        out.push_back(std::move(shape));
    }
    // Reached with nothing when there were too few finite points or each triangle was skipped; the
    // body then carries no fixture.
    if (out.empty()) Log::Warning("A 2D polygon collider without area has no shape", &sceneObject());
}

}  // namespace engine::physics2d
