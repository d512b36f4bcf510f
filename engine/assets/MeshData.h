#pragma once
// A mesh as plain data: vertex streams side by side (every stream present has one entry per
// position), 32-bit triangle indices, and the parts that draw with different materials.
// Shared as `MeshPtr` between every copy of a model; nothing changes it once it is handed out,
// so the GPU copy of one mesh serves them all.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine::assets {

// An axis-aligned box; empty until a point is added.
struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    bool empty = true;

    void Add(const glm::vec3& p) {
        if (empty) {
            min = max = p;
            empty = false;
        } else {
            min = glm::min(min, p);
            max = glm::max(max, p);
        }
    }
    glm::vec3 Centre() const { return (min + max) * 0.5f; }
    glm::vec3 HalfSize() const { return (max - min) * 0.5f; }
};

// A run of indices drawn with one material: part i uses material i of its drawing.
struct MeshPart {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

struct MeshData {
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;     // empty, or one per position
    std::vector<glm::vec2> uv;          // texture coordinates (set 1)
    std::vector<glm::vec2> uv2;         // lightmap coordinates (set 2)
    std::vector<glm::vec4> colors;      // vertex colours, linear 0..1
    std::vector<glm::u16vec4> joints;   // skin joints (indices into the skin's joint list)
    std::vector<glm::vec4> weights;     // skin weights, summing to 1
    std::vector<std::uint32_t> indices; // triangles
    std::vector<MeshPart> parts;        // at least one when there are indices
    Bounds bounds;                      // of the positions, in the mesh's own space

    bool skinned() const { return !joints.empty() && joints.size() == positions.size() && weights.size() == positions.size(); }
    std::size_t VertexCount() const { return positions.size(); }

    // Bounds from the positions; normals from the faces when there are none.
    void Finish();
};

using MeshPtr = std::shared_ptr<const MeshData>;

inline void MeshData::Finish() {
    bounds = {};
    for (const glm::vec3& p : positions) bounds.Add(p);
    if (parts.empty() && !indices.empty()) parts.push_back({0, static_cast<std::uint32_t>(indices.size())});
    if (normals.size() == positions.size()) return;
    normals.assign(positions.size(), glm::vec3(0.0f));
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Front faces wind counter-clockwise as the viewer sees them; in the engine's axes
        // (+X right, +Y up, +Z forward) that makes the outward normal (c - a) × (b - a).
        const glm::vec3 n = glm::cross(positions[c] - positions[a], positions[b] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (glm::vec3& n : normals) {
        const float len = glm::length(n);
        n = len > 0 ? n / len : glm::vec3(0, 1, 0);
    }
}

}  // namespace engine::assets
