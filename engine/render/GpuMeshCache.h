#pragma once
// GL copies of meshes, one per shared MeshData however many drawings use it: a model copied a
// hundred times uploads its meshes once. A copy is made the first time a mesh is drawn and
// freed once every holder of the mesh has let it go. Lives with one GL context, which must be
// current when it is used.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/assets/MeshData.h"

namespace engine::render {

struct GpuMesh {
    unsigned vao = 0, vertices = 0, indices = 0;
    std::uint32_t indexCount = 0;
};

class GpuMeshCache {
public:
    // Attribute slots of the mesh vertex layout; the per-copy (instance) data follows.
    static constexpr unsigned kPosition = 0, kNormal = 1, kUv = 2, kUv2 = 3, kColour = 4, kJoints = 5, kWeights = 6;
    static constexpr unsigned kModel = 7;             // four columns: 7..10
    static constexpr unsigned kLightmapArea = 11;
    static constexpr unsigned kExtra = 12;           // x: the row of joint matrices
    static constexpr unsigned kInstanceFloats = 24;  // per copy: model matrix, lightmap area, extra

    GpuMeshCache() = default;
    ~GpuMeshCache();
    GpuMeshCache(const GpuMeshCache&) = delete;
    GpuMeshCache& operator=(const GpuMeshCache&) = delete;

    // At most this many bytes of new meshes go up in one frame (the first always does), so a
    // big model arriving does not hold up a frame: the rest are drawn from the next frames on.
    std::size_t uploadBudgetBytes = 2u << 20;

    // The GL copy, uploaded now if there is none; null for a mesh without triangles, and for
    // one that waits for the next frame's upload budget.
    const GpuMesh* Resolve(const assets::MeshPtr& mesh);
    // Points the per-copy attributes of a mesh's vertex array at `firstInstance` of the bound
    // instance buffer.
    static void PointInstances(std::size_t firstInstance);
    // Frees the copies of meshes nobody holds any more; a new upload budget.
    void EndFrame();
    // Meshes that waited for a later frame's budget in this frame.
    std::size_t deferred() const { return deferredLast_; }
    // Main-thread time the last frame spent on uploads (building vertices, handing them to GL).
    double uploadMilliseconds() const { return uploadMsLast_; }

    std::size_t size() const { return entries_.size(); }
    std::uint64_t uploads() const { return uploads_; }
    std::uint64_t uploadedBytes() const { return uploadedBytes_; }

private:
    struct Entry {
        std::weak_ptr<const assets::MeshData> owner;
        GpuMesh gpu;
    };
    static void Free(GpuMesh& g);

    std::unordered_map<const assets::MeshData*, Entry> entries_;
    std::unordered_map<const assets::MeshData*, std::weak_ptr<const assets::MeshData>> refused_;
    std::uint64_t uploads_ = 0;
    std::uint64_t uploadedBytes_ = 0;
    std::size_t bytesThisFrame_ = 0;
    std::size_t deferred_ = 0, deferredLast_ = 0;
    double uploadMs_ = 0, uploadMsLast_ = 0;
};

}  // namespace engine::render
