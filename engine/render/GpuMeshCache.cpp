/*
 * Uploads meshes to GL on first use and finds them again by address. Resolve returns an existing
 * copy, or checks the mesh and the frame's byte budget before building interleaved vertices and a
 * vertex array. PointInstances then aims the per-copy attributes at one batch's data, and EndFrame
 * renews the budget and frees copies whose mesh has gone. Weak pointers beside the addresses show
 * whether an address still means the same mesh.
 */
#include "engine/render/GpuMeshCache.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/Log.h"

namespace engine::render {

namespace {

// One vertex as the GPU reads it; streams the mesh lacks get neutral values (white, no UV,
// joint 0 with all the weight).
struct GpuVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec2 uv2;
    std::uint8_t colour[4];
    glm::u16vec4 joints;
    glm::vec4 weights;
};

// Clamps, then rounds to nearest: 0.5 becomes 127.5 + 0.5, so 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(glm::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// With a buffer bound, GL reads the pointer argument as a byte offset into it.
void* Offset(std::size_t bytes) { return reinterpret_cast<void*>(bytes); }

}  // namespace

GpuMeshCache::~GpuMeshCache() {
    for (auto& [key, e] : entries_) Free(e.gpu);
}

void GpuMeshCache::Free(GpuMesh& g) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vertices);
    glDeleteBuffers(1, &g.indices);
    g = {};
}

const GpuMesh* GpuMeshCache::Resolve(const assets::MeshPtr& mesh) {
    if (!mesh || mesh->indices.empty() || mesh->positions.empty()) return nullptr;
    auto it = entries_.find(mesh.get());
    if (it != entries_.end()) {
        if (!it->second.owner.expired()) return &it->second.gpu;
        // A new mesh at the address of one that is gone.
        Free(it->second.gpu);
        entries_.erase(it);
    }
    const assets::MeshData& m = *mesh;
    const std::size_t n = m.positions.size();
    // A mesh made in code may be wrong; the GL must never read past its vertices. Such a mesh
    // is told about once and left undrawn while it lives (mesh data does not change).
    if (auto r = refused_.find(mesh.get()); r != refused_.end()) {
        if (!r->second.expired()) return nullptr;
        refused_.erase(r);
    }
    // One index equal to the vertex count is already too far: with 4 vertices, 3 is the last valid
    // index.
    if (std::any_of(m.indices.begin(), m.indices.end(), [n](std::uint32_t i) { return i >= n; })) {
        refused_.emplace(mesh.get(), mesh);
        Log::Error("renderer: mesh '" + m.name + "' has indices past its " + std::to_string(n) + " vertices and is not drawn");
        return nullptr;
    }
    const std::size_t bytes = n * sizeof(GpuVertex) + m.indices.size() * sizeof(std::uint32_t);
    // A mesh larger than the whole budget still goes up when it is the first of the frame;
    // otherwise it could never be drawn. A deferred mesh is not remembered, so the caller has to
    // ask again in a later frame.
    if (bytesThisFrame_ > 0 && bytesThisFrame_ + bytes > uploadBudgetBytes) {
        ++deferred_;
        return nullptr;
    }
    bytesThisFrame_ += bytes;
    const auto started = std::chrono::steady_clock::now();
    std::vector<GpuVertex> v(n);
    // A stream whose length differs from the positions counts as absent, which keeps the copy loop
    // within every array.
    const bool hasNormals = m.normals.size() == n, hasUv = m.uv.size() == n, hasUv2 = m.uv2.size() == n;
    const bool hasColours = m.colors.size() == n, skin = m.skinned();
    for (std::size_t i = 0; i < n; ++i) {
        GpuVertex& g = v[i];
        g.position = m.positions[i];
        g.normal = hasNormals ? m.normals[i] : glm::vec3(0, 1, 0);
        g.uv = hasUv ? m.uv[i] : glm::vec2(0);
        g.uv2 = hasUv2 ? m.uv2[i] : glm::vec2(0);
        const glm::vec4 c = hasColours ? m.colors[i] : glm::vec4(1);
        g.colour[0] = Byte(c.x);
        g.colour[1] = Byte(c.y);
        g.colour[2] = Byte(c.z);
        g.colour[3] = Byte(c.w);
        g.joints = skin ? m.joints[i] : glm::u16vec4(0);
        g.weights = skin ? m.weights[i] : glm::vec4(1, 0, 0, 0);
    }
    Entry e;
    // Held weakly, so the cache does not keep the mesh alive.
    e.owner = mesh;
    glGenVertexArrays(1, &e.gpu.vao);
    glGenBuffers(1, &e.gpu.vertices);
    glGenBuffers(1, &e.gpu.indices);
    glBindVertexArray(e.gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, e.gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(GpuVertex)), v.data(), GL_STATIC_DRAW);
    // The vertex array records the index buffer binding, so this must happen while that array is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.gpu.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(GpuVertex);
    auto floats = [&](unsigned slot, int count, std::size_t offset) {
        glEnableVertexAttribArray(slot);
        glVertexAttribPointer(slot, count, GL_FLOAT, GL_FALSE, stride, Offset(offset));
    };
    floats(kPosition, 3, offsetof(GpuVertex, position));
    floats(kNormal, 3, offsetof(GpuVertex, normal));
    floats(kUv, 2, offsetof(GpuVertex, uv));
    floats(kUv2, 2, offsetof(GpuVertex, uv2));
    glEnableVertexAttribArray(kColour);
    // Normalised, so the shader sees bytes 0..255 as 0..1; the joints below are not, and arrive as
    // whole numbers in floats.
    glVertexAttribPointer(kColour, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, Offset(offsetof(GpuVertex, colour)));
    glEnableVertexAttribArray(kJoints);
    glVertexAttribPointer(kJoints, 4, GL_UNSIGNED_SHORT, GL_FALSE, stride, Offset(offsetof(GpuVertex, joints)));
    floats(kWeights, 4, offsetof(GpuVertex, weights));
    // Slots 7 to 12 advance once per copy instead of once per vertex. Their pointers are left to
    // PointInstances, which has to run before a draw.
    for (unsigned slot = kModel; slot <= kExtra; ++slot) {
        glEnableVertexAttribArray(slot);
        glVertexAttribDivisor(slot, 1);
    }
    glBindVertexArray(0);
    e.gpu.indexCount = static_cast<std::uint32_t>(m.indices.size());
    ++uploads_;
    uploadedBytes_ += v.size() * sizeof(GpuVertex) + m.indices.size() * sizeof(std::uint32_t);
    uploadMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    auto [at, inserted] = entries_.emplace(mesh.get(), e);
    // Elements of an unordered_map do not move on rehash, so the pointer holds until this entry is
    // erased.
    return &at->second.gpu;
}

// Needs the mesh's vertex array and the instance buffer bound, as the pointers are recorded in the
// one and refer to the other. For firstInstance 2 the base is 2 * 24 * 4 = 192 bytes, with the
// matrix columns at 192, 208, 224 and 240, the lightmap area at 256 and the extras at 272.
void GpuMeshCache::PointInstances(std::size_t firstInstance) {
    const GLsizei stride = kInstanceFloats * sizeof(float);
    const std::size_t base = firstInstance * kInstanceFloats * sizeof(float);
    for (unsigned c = 0; c < 4; ++c)
        glVertexAttribPointer(kModel + c, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + c * 4 * sizeof(float)));
    glVertexAttribPointer(kLightmapArea, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + 16 * sizeof(float)));
    glVertexAttribPointer(kExtra, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + 20 * sizeof(float)));
}

// Call once per frame after its draws: it may free copies that Resolve handed out, and without it
// the byte count would never fall and uploads would stall.
void GpuMeshCache::EndFrame() {
    std::erase_if(refused_, [](const auto& r) { return r.second.expired(); });
    bytesThisFrame_ = 0;
    deferredLast_ = deferred_;
    deferred_ = 0;
    uploadMsLast_ = uploadMs_;
    uploadMs_ = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.owner.expired()) {
            Free(it->second.gpu);
            // Erasing yields the next entry, so the loop advances by itself only when nothing was
            // removed.
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::render
