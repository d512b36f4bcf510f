/*
 * Accumulates world-space triangles with one area each, and beside them solids: outlines in x and
 * z with a bottom and a top height. Boxes and floors are built as small indexed meshes and go
 * through the same Add as any other mesh, so calls can be mixed freely. Each call appends, and
 * areas_ keeps one entry for every three in indices_.
 */
#include "engine/navigation/WalkGeometry.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine::navigation {

void WalkGeometry::Add(std::span<const glm::vec3> positions, std::span<const uint32_t> indices, Area area,
                       const glm::mat4& toWorld) {
    const std::vector<Area> areas(indices.size() / 3, area);
    Add(positions, indices, areas, toWorld);
}

void WalkGeometry::Add(std::span<const glm::vec3> positions, std::span<const uint32_t> indices,
                       std::span<const Area> areas, const glm::mat4& toWorld) {
    // Indices are shifted past the vertices already stored: after a mesh of 4 positions, index 2
    // of the next one becomes 6.
    const auto base = static_cast<uint32_t>(positions_.size());
    positions_.reserve(positions_.size() + positions.size());
    for (const glm::vec3& p : positions) positions_.push_back(glm::vec3(toWorld * glm::vec4(p, 1.0f)));
    const std::size_t triangles = indices.size() / 3;
    // Seven indices give two triangles; the odd one is dropped and the flag stays set until Clear.
    if (indices.size() % 3 != 0) looseIndices_ = true;
    for (std::size_t t = 0; t < triangles; ++t) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t i = indices[t * 3 + k];
            // An index past its own positions must not land on another mesh's vertex.
            indices_.push_back(i < positions.size() ? base + i : UINT32_MAX);
        }
        // Triangles beyond the end of a short area list become solid but not walkable.
        areas_.push_back(t < areas.size() ? areas[t] : kNotWalkable);
    }
}

void WalkGeometry::AddBox(const glm::vec3& centre, const glm::vec3& size, Area area, float yawDegrees) {
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 corners[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z},
                                  {-h.x, h.y, -h.z},  {h.x, h.y, -h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
    // Wound so that the top's normal points up (the baker judges slopes by it).
    static constexpr uint32_t kFaces[36] = {4, 6, 5, 4, 7, 6,   // top
                                            0, 1, 2, 0, 2, 3,   // bottom
                                            0, 4, 5, 0, 5, 1,   // -z
                                            3, 2, 6, 3, 6, 7,   // +z
                                            0, 3, 7, 0, 7, 4,   // -x
                                            1, 5, 6, 1, 6, 2};  // +x
    Area areas[12];
    for (Area& a : areas) a = kNotWalkable;
    // The first two triangles of kFaces are the top; the sides and bottom stay unwalkable.
    areas[0] = areas[1] = area;
    glm::mat4 m = glm::translate(glm::mat4(1.0f), centre);
    // Applied to a corner before the translation, so the box turns about its own centre.
    m = glm::rotate(m, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
    Add(corners, kFaces, areas, m);
    glm::vec2 outline[4];
    // Corners 0 to 3 are the bottom ring. Yaw leaves heights alone, so centre.y plus and minus h.y
    // still bound the turned box.
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 c = glm::vec3(m * glm::vec4(corners[i], 1.0f));
        outline[i] = {c.x, c.z};
    }
    AddSolid(outline, centre.y - h.y, centre.y + h.y);
}

void WalkGeometry::AddSolid(std::span<const glm::vec2> outline, float bottom, float top) {
    // Written as a negation so that a NaN height is rejected too. A box of zero height therefore
    // adds triangles but no solid.
    if (outline.size() < 3 || !(top > bottom)) return;
    solids_.push_back(Solid{{outline.begin(), outline.end()}, bottom, top});
}

void WalkGeometry::AddFloor(const glm::vec3& centre, float sizeX, float sizeZ, Area area) {
    const float x = sizeX * 0.5f, z = sizeZ * 0.5f;
    const glm::vec3 corners[4] = {centre + glm::vec3(-x, 0, -z), centre + glm::vec3(x, 0, -z),
                                  centre + glm::vec3(x, 0, z), centre + glm::vec3(-x, 0, z)};
    // Wound like a box's top, with the normal up.
    static constexpr uint32_t kTriangles[6] = {0, 2, 1, 0, 3, 2};
    Add(corners, kTriangles, area);
}

void WalkGeometry::Clear() {
    positions_.clear();
    indices_.clear();
    areas_.clear();
    solids_.clear();
    looseIndices_ = false;
}

}  // namespace engine::navigation
