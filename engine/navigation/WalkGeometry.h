#pragma once
// The static triangles a walk mesh is baked from: one soup of positions and indices with an
// area per triangle. Walkable triangles carry an area from 1 to kMaxArea; kNotWalkable ones
// still block (walls, furniture) but are never stood on.
//
// The baker sees surfaces, not solids: the floor inside a closed wall taller than a walker
// looks like a walkable pocket. Solid volumes say where nothing can stand; AddBox adds one
// for its box, and meshes of solid things can add theirs with AddSolid.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/navigation/BakeSettings.h"

namespace engine::navigation {

class WalkGeometry {
public:
    // Appends triangles given in the space of `toWorld` (three indices each, into `positions`).
    // Indices that point past `positions`, or a count of indices that is not a multiple of
    // three, make the baker refuse the geometry.
    void Add(std::span<const glm::vec3> positions, std::span<const uint32_t> indices, Area area,
             const glm::mat4& toWorld = glm::mat4(1.0f));
    // The same with an area per triangle.
    void Add(std::span<const glm::vec3> positions, std::span<const uint32_t> indices, std::span<const Area> areas,
             const glm::mat4& toWorld = glm::mat4(1.0f));
    // A solid box (12 triangles); its top is walkable when `area` is.
    void AddBox(const glm::vec3& centre, const glm::vec3& size, Area area, float yawDegrees = 0.0f);
    // A flat rectangle facing up (2 triangles).
    void AddFloor(const glm::vec3& centre, float sizeX, float sizeZ, Area area);

    // Nothing can stand inside this upright prism: a convex outline across the ground (x, z,
    // in order round it) from `bottom` to `top`. Standing on its top is still possible.
    void AddSolid(std::span<const glm::vec2> outline, float bottom, float top);

    struct Solid {
        std::vector<glm::vec2> outline;
        float bottom = 0.0f, top = 0.0f;
    };

    const std::vector<glm::vec3>& positions() const { return positions_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<Area>& areas() const { return areas_; }  // one per triangle
    const std::vector<Solid>& solids() const { return solids_; }
    std::size_t TriangleCount() const { return areas_.size(); }
    // Some Add was given a count of indices that is not a multiple of three.
    bool HasLooseIndices() const { return looseIndices_; }
    void Clear();

private:
    std::vector<glm::vec3> positions_;
    std::vector<uint32_t> indices_;
    std::vector<Area> areas_;
    std::vector<Solid> solids_;
    bool looseIndices_ = false;
};

}  // namespace engine::navigation
