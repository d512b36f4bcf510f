#pragma once
// The hull kinds: box, sphere, capsule, convex points and triangle meshes.

#include <cstdint>
#include <vector>

#include "engine/physics/Hull.h"

namespace engine::physics {

// A box of `size` (full edge lengths) around the centre.
class BoxHull : public Hull {
public:
    const glm::vec3& size() const { return size_; }
    void SetSize(const glm::vec3& size);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;

private:
    glm::vec3 size_{1.0f};
};

class SphereHull : public Hull {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;

private:
    float radius_ = 0.5f;
};

// Upright along the object's y axis; `height` is end to end, rounded ends included, so a
// height below twice the radius is a sphere. Crouching writes the height and centre while
// the capsule is in use.
class CapsuleHull : public Hull {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);
    float height() const { return height_; }
    void SetHeight(float height);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
};

// The smallest convex shape around the points (a rock, a ball's low-poly stand-in).
class ConvexHull : public Hull {
public:
    const std::vector<glm::vec3>& points() const { return points_; }
    void SetPoints(std::vector<glm::vec3> points);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;

private:
    std::vector<glm::vec3> points_;
};

// Triangles (three indices each) over positions: floors, stairs, walls. Meant for static
// and kinematic use; a moving body with a mesh hull is refused (logged) and falls back to
// no shape of its own.
class MeshHull : public Hull {
public:
    const std::vector<glm::vec3>& positions() const { return positions_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    // Indices out of range and degenerate triangles are dropped (logged once).
    void SetTriangles(std::vector<glm::vec3> positions, std::vector<uint32_t> indices);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;

private:
    std::vector<glm::vec3> positions_;
    std::vector<uint32_t> indices_;
};

}  // namespace engine::physics
