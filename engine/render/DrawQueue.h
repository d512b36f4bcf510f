#pragma once
// What one view draws this frame: the running mesh drawings its frustum touches, on the
// layers it sees, as batches of copies that share a mesh part, a material and a lightmap, so
// each batch is one instanced draw. Opaque batches come sorted by shader, lightmap, material
// and mesh (fewest state changes); transparent ones after them, far to near.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/MeshData.h"
#include "engine/camera/Material.h"
#include "engine/graphics/Texture.h"

namespace engine::render {

class LightmapSets;
class MeshDrawing;

struct DrawBatch3D {
    const assets::MeshPtr* mesh = nullptr;  // held by a drawing for the frame
    assets::MeshPart part;
    const camera::Material* material = nullptr;
    const std::shared_ptr<const graphics::Texture>* lightmap = nullptr;  // null: sun and ambient
    bool skinned = false;
    bool transparent = false;
    std::uint32_t firstInstance = 0;
    std::uint32_t instanceCount = 0;
};

struct ViewSetup {
    glm::mat4 viewProjection{1.0f};
    glm::vec3 eye{0.0f};
    glm::vec3 forward{0, 0, 1};
    std::uint32_t layerMask = 0xFFFFFFFFu;
    // The sun's view of shadow casters: only drawings that cast, no transparent surfaces,
    // grouped by mesh alone since the material does not change depth.
    bool shadowCasters = false;
    const LightmapSets* lightmaps = nullptr;
};

class DrawQueue {
public:
    // Fills the queue for the view from MeshDrawing::Running().
    void Collect(const ViewSetup& view);

    const std::vector<DrawBatch3D>& batches() const { return batches_; }
    // kInstanceFloats per copy, in batch order.
    const std::vector<float>& instances() const { return instances_; }
    std::size_t objectsSubmitted() const { return submitted_; }
    std::size_t objectsCulled() const { return culled_; }

    // The material of parts that have none.
    static const camera::Material& DefaultMaterial();

private:
    struct Item {
        const assets::MeshData* meshKey;
        std::uint32_t part;
        const MeshDrawing* drawing;
        const camera::Material* material;
        const std::shared_ptr<const graphics::Texture>* lightmap;
    };
    // Sorted instead of the items themselves (a third of the bytes to move): the first key
    // holds shader, lightmap and material (or the distance of a transparent part), the
    // second the mesh and its part.
    struct SortKey {
        std::uint64_t first, second;
        std::uint32_t item;
        bool transparent;
    };

    std::vector<Item> items_;
    std::vector<SortKey> keys_;
    std::vector<DrawBatch3D> batches_;
    std::vector<float> instances_;
    std::size_t submitted_ = 0, culled_ = 0;
};

}  // namespace engine::render
