#pragma once
// The hull kinds: box, sphere, capsule, convex points and triangle meshes. Their sizes are
// editor-set fields, read when the hull joins its world; the setters change them at run time.

#include <cstdint>
#include <vector>

#include "engine/physics/Hull.h"

namespace engine::physics {

// A box of `size` (full edge lengths) around the centre.
class BoxHull : public Hull {
public:
    glm::vec3 size{1.0f};
    void SetSize(const glm::vec3& s);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
};

class SphereHull : public Hull {
public:
    float radius = 0.5f;
    void SetRadius(float r);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
};

// Upright along the object's y axis; `height` is end to end, rounded ends included, so a
// height below twice the radius is a sphere. Crouching writes the height and centre while
// the capsule is in use.
class CapsuleHull : public Hull {
public:
    float radius = 0.5f;
    float height = 2.0f;
    void SetRadius(float r);
    void SetHeight(float h);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
};

// The smallest convex shape around the points (a rock, a ball's low-poly stand-in).
class ConvexHull : public Hull {
public:
    std::vector<glm::vec3> points;
    void SetPoints(std::vector<glm::vec3> p);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
};

// Triangles (three indices each) over positions: floors, stairs, walls. Meant for static
// and kinematic use; a dynamic body leaves a mesh hull out of its shape (logged).
class MeshHull : public Hull {
public:
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> indices;
    // Indices out of range and triangles without area are dropped (logged).
    void SetTriangles(std::vector<glm::vec3> p, std::vector<uint32_t> i);

protected:
    std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const override;
};

ENGINE_COMPONENT(BoxHull, trigger, centre, size);
ENGINE_COMPONENT(SphereHull, trigger, centre, radius);
ENGINE_COMPONENT(CapsuleHull, trigger, centre, radius, height);
ENGINE_COMPONENT(ConvexHull, trigger, centre, points);
ENGINE_COMPONENT(MeshHull, trigger, centre, positions, indices);

}  // namespace engine::physics
