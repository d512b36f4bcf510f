#include "engine/render/DrawQueue.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/SceneObject.h"
#include "engine/render/Frustum.h"
#include "engine/render/GpuMeshCache.h"
#include "engine/render/LightmapSets.h"
#include "engine/render/MeshDrawing.h"
#include "engine/render/ScenePrograms.h"

namespace engine::render {

const camera::Material& DrawQueue::DefaultMaterial() {
    static const camera::Material material("Lit", graphics::Color(0.8f, 0.8f, 0.8f, 1.0f));
    return material;
}

void DrawQueue::Collect(const ViewSetup& view) {
    items_.clear();
    batches_.clear();
    instances_.clear();
    submitted_ = culled_ = 0;
    const Frustum frustum(view.viewProjection);
    for (const MeshDrawing* d : MeshDrawing::Running()) {
        const assets::MeshData* mesh = d->mesh.get();
        if (!mesh || mesh->parts.empty()) continue;
        const int layer = d->sceneObject().layer();
        if (layer < 0 || layer >= 32 || !(view.layerMask >> layer & 1u)) continue;
        if (view.shadowCasters && !d->castShadows) continue;
        const assets::Bounds& bounds = d->WorldBounds();
        if (!frustum.Touches(bounds)) {
            ++culled_;
            continue;
        }
        ++submitted_;
        const std::shared_ptr<const graphics::Texture>* lightmap = nullptr;
        if (!view.shadowCasters && d->lightmapIndex >= 0 && view.lightmaps) {
            const auto& map = view.lightmaps->MapFor(d->lightmapIndex);
            if (map) lightmap = &map;
        }
        const bool skinned = d->skinned() && mesh->skinned();
        for (std::uint32_t p = 0; p < mesh->parts.size(); ++p) {
            const camera::Material* m = d->MaterialForPart(p);
            if (!m) m = &DefaultMaterial();
            std::uint64_t order = 0;
            if (view.shadowCasters) {
                if (m->transparent) continue;
                order = skinned ? 1 : 0;
                items_.push_back({order, mesh, p, d, m, nullptr});
                continue;
            }
            if (m->transparent) {
                // Far to near: the larger the distance, the earlier.
                const float depth = std::max(0.0f, glm::dot(bounds.Centre() - view.eye, view.forward));
                order = (std::uint64_t{1} << 63) | (0xFFFFFFFFu - std::bit_cast<std::uint32_t>(depth));
            } else {
                const std::uint64_t variant = (skinned ? kSkinnedBit : 0u) | (m->shading == camera::Shading::Unlit ? kUnlitBit : 0u) |
                                              (lightmap ? kLightmapBit : 0u);
                order = variant << 56 | (m->id() & ((std::uint64_t{1} << 56) - 1));
            }
            items_.push_back({order, mesh, p, d, m, lightmap});
        }
    }
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.lightmap != b.lightmap) return std::less<>()(a.lightmap ? a.lightmap->get() : nullptr, b.lightmap ? b.lightmap->get() : nullptr);
        if (a.meshKey != b.meshKey) return std::less<>()(a.meshKey, b.meshKey);
        return a.part < b.part;
    });
    instances_.reserve(items_.size() * GpuMeshCache::kInstanceFloats);
    for (const Item& it : items_) {
        const bool transparent = (it.order >> 63) != 0;
        const bool skinned = it.drawing->skinned() && it.meshKey->skinned();
        DrawBatch3D* last = batches_.empty() ? nullptr : &batches_.back();
        const bool joins = last && !transparent && !last->transparent && last->mesh->get() == it.meshKey &&
                           last->part.firstIndex == it.meshKey->parts[it.part].firstIndex &&
                           last->skinned == skinned &&
                           (view.shadowCasters || (last->material == it.material && last->lightmap == it.lightmap));
        if (!joins) {
            DrawBatch3D b;
            b.mesh = &it.drawing->mesh;
            b.part = it.meshKey->parts[it.part];
            b.material = it.material;
            b.lightmap = it.lightmap;
            b.skinned = skinned;
            b.transparent = transparent;
            b.firstInstance = static_cast<std::uint32_t>(instances_.size() / GpuMeshCache::kInstanceFloats);
            batches_.push_back(b);
            last = &batches_.back();
        }
        ++last->instanceCount;
        const glm::mat4& m = it.drawing->transform().LocalToWorld();
        const float* f = &m[0][0];
        instances_.insert(instances_.end(), f, f + 16);
        const glm::vec4& area = it.drawing->lightmapScaleOffset;
        instances_.insert(instances_.end(), {area.x, area.y, area.z, area.w});
        instances_.insert(instances_.end(), {static_cast<float>(std::max(0, it.drawing->paletteRow_)),
                                             it.drawing->receiveShadows ? 1.0f : 0.0f, 0.0f, 0.0f});
    }
}

}  // namespace engine::render
