/*
 * Builds Bullet collision shapes for the hull kinds from their size fields and the scale handed
 * in. A setter stores the new values, then calls Reshape; the fields hold what was asked for, and
 * clamping happens in MakeShape as the shape is built. The scale is multiplied into the
 * dimensions, so a shape suits one scale and has to be made again for another. Convex and mesh
 * hulls may return null when too little usable geometry is left.
 */
#include "engine/physics/Shapes.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine::physics {

namespace {
// Bullet cannot hold shapes thinner than this; keep them just above it.
constexpr float kThinnest = 0.001f;
constexpr float kMargin = 0.04f;

// Drops the sign and lifts small values: -2 gives 2, while 0, NaN and infinity give 0.001.
float Positive(float v) { return std::isfinite(v) ? std::max(std::abs(v), kThinnest) : kThinnest; }

// A triangle mesh shape that keeps its own copy of the triangles Bullet reads.
class OwnedMeshShape final : public btBvhTriangleMeshShape {
public:
    // The base constructor runs first and builds its tree at once, so the mesh must already point
    // at filled buffers while the vectors are still parameters.
    OwnedMeshShape(std::unique_ptr<btTriangleIndexVertexArray> mesh, std::vector<btScalar> positions, std::vector<int> indices)
        : btBvhTriangleMeshShape(mesh.get(), true), mesh_(std::move(mesh)), positions_(std::move(positions)),
          indices_(std::move(indices)) {}

    static std::unique_ptr<OwnedMeshShape> Make(std::vector<btScalar> positions, std::vector<int> indices) {
        auto mesh = std::make_unique<btTriangleIndexVertexArray>();
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        // Indices step by whole triangles and vertices by whole points: six indices make two
        // triangles.
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(positions.size() / 3);
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(positions.data());
        part.m_vertexStride = 3 * sizeof(btScalar);
        part.m_indexType = PHY_INTEGER;
        // Has to agree with btScalar, which is float unless Bullet is built for double precision.
        part.m_vertexType = PHY_FLOAT;
        mesh->addIndexedMesh(part, PHY_INTEGER);
        // The vectors' buffers stay where they are when moved into the shape.
        return std::make_unique<OwnedMeshShape>(std::move(mesh), std::move(positions), std::move(indices));
    }

private:
    std::unique_ptr<btTriangleIndexVertexArray> mesh_;
    std::vector<btScalar> positions_;
    std::vector<int> indices_;
};
}  // namespace

void BoxHull::SetSize(const glm::vec3& s) {
    size = s;
    Reshape();
}

std::unique_ptr<btCollisionShape> BoxHull::MakeShape(const glm::vec3& scale) const {
    // Bullet wants half extents. An edge is clamped before it is halved, so an edge of 0.02 gives
    // 0.01 and the margin below becomes 0.005 instead of 0.04.
    const btVector3 half(Positive(size.x * scale.x) / 2, Positive(size.y * scale.y) / 2, Positive(size.z * scale.z) / 2);
    auto box = std::make_unique<btBoxShape>(half);
    // The margin lies inside a box's extents; a thin box (an arrow) needs a thinner one.
    box->setMargin(std::min<btScalar>(kMargin, half.minAxis() * btScalar(0.5)));
    return box;
}

void SphereHull::SetRadius(float r) {
    radius = r;
    Reshape();
}

// A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3, 2) gives
// 1.5.
std::unique_ptr<btCollisionShape> SphereHull::MakeShape(const glm::vec3& scale) const {
    return std::make_unique<btSphereShape>(Positive(radius * std::max({scale.x, scale.y, scale.z})));
}

void CapsuleHull::SetRadius(float r) {
    radius = r;
    Reshape();
}

void CapsuleHull::SetHeight(float h) {
    height = h;
    Reshape();
}

std::unique_ptr<btCollisionShape> CapsuleHull::MakeShape(const glm::vec3& scale) const {
    const float r = Positive(radius * std::max(scale.x, scale.z));
    const float h = Positive(height * scale.y);
    // Bullet's capsule height runs between the centres of the end spheres. Radius 0.5 and height 2
    // leave 1; height 0.8 would leave -0.2 and is held at 0.
    return std::make_unique<btCapsuleShape>(r, std::max(h - 2 * r, 0.0f));
}

void ConvexHull::SetPoints(std::vector<glm::vec3> p) {
    points = std::move(p);
    Reshape();
}

std::unique_ptr<btCollisionShape> ConvexHull::MakeShape(const glm::vec3& scale) const {
    auto hull = std::make_unique<btConvexHullShape>();
    int added = 0;
    for (const glm::vec3& p : points) {
        const glm::vec3 s = p * scale;
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z)) continue;
        // Passing false puts off the bounds update, which recalcLocalAabb then does once for all
        // points.
        hull->addPoint(btVector3(s.x, s.y, s.z), false);
        ++added;
    }
    if (added < 4) {
        Log::Warning("A convex hull needs at least four points; it has no shape", &sceneObject());
        return nullptr;
    }
    hull->recalcLocalAabb();
    hull->optimizeConvexHull();
    hull->setMargin(0.01f);  // a hull's margin lies outside its points
    return hull;
}

void MeshHull::SetTriangles(std::vector<glm::vec3> p, std::vector<uint32_t> i) {
    positions = std::move(p);
    indices = std::move(i);
    Reshape();
}

std::unique_ptr<btCollisionShape> MeshHull::MakeShape(const glm::vec3& scale) const {
    // Every position is copied, used or not, so the indices that are kept still name the same
    // vertices.
    std::vector<btScalar> scaled;
    scaled.reserve(positions.size() * 3);
    for (const glm::vec3& p : positions) {
        const glm::vec3 s = p * scale;
        scaled.insert(scaled.end(), {s.x, s.y, s.z});
    }
    std::vector<int> kept;
    std::size_t dropped = 0;
    // An incomplete last triple is left out without being counted, hence the separate remainder
    // test for the warning: seven indices give two triangles.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        const std::size_t n = positions.size();
        // The range check has to come before any position is read.
        bool ok = a < n && b < n && c < n;
        if (ok) {
            const glm::vec3 pa = positions[a] * scale, pb = positions[b] * scale, pc = positions[c] * scale;
            // This is twice the triangle's area, measured after scaling, so a scale that flattens
            // a triangle drops it too. Legs of 0.002 at a right angle give 0.000004 and stay; legs
            // of 0.0005 fall under the 0.000001 limit.
            const float area = glm::length(glm::cross(pb - pa, pc - pa));
            ok = std::isfinite(area) && area > kThinnest * kThinnest;
        }
        if (!ok) {
            ++dropped;
            continue;
        }
        kept.insert(kept.end(), {static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)});
    }
    if (dropped > 0 || indices.size() % 3 != 0)
        Log::Warning("A mesh hull dropped " + std::to_string(dropped) +
                         " triangles with indices out of range or without area", &sceneObject());
    if (kept.empty()) {
        Log::Warning("A mesh hull without triangles has no shape", &sceneObject());
        return nullptr;
    }
    return OwnedMeshShape::Make(std::move(scaled), std::move(kept));
}

}  // namespace engine::physics
