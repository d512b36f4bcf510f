/*
 * Turns the running mesh drawings into the sorted instanced batches of one view. A first pass
 * filters drawings by mesh, layer, shadow role and frustum, and records an item and a sort key for
 * each part it keeps. The keys are then sorted, and a second pass walks them, opening a batch or
 * extending the last one while it writes that copy's instance floats. Every call starts from empty
 * lists, so the results describe only the latest view.
 */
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
    keys_.clear();
    batches_.clear();
    instances_.clear();
    submitted_ = culled_ = 0;
    const Frustum frustum(view.viewProjection);
    for (const MeshDrawing* d : MeshDrawing::Running()) {
        const assets::MeshData* mesh = d->mesh.get();
        if (!mesh || mesh->parts.empty()) continue;
        const int layer = d->sceneObject().layer();
        // The range test comes first because shifting a 32-bit mask by a negative amount or by 32
        // and more is undefined.
        if (layer < 0 || layer >= 32 || !(view.layerMask >> layer & 1u)) continue;
        if (view.shadowCasters && !d->castsShadows) continue;
        const assets::Bounds& bounds = d->WorldBounds();
        if (!frustum.Touches(bounds)) {
            ++culled_;
            continue;
        }
        // Counts drawings, not parts: a drawing with three parts adds one here and up to three
        // items.
        ++submitted_;
        const std::shared_ptr<const graphics::Texture>* lightmap = nullptr;
        if (!view.shadowCasters && d->lightmapPicture >= 0 && view.lightmaps) {
            const auto& map = view.lightmaps->MapFor(d->lightmapPicture);
            if (map) lightmap = &map;
        }
        const bool skinned = d->skinned() && mesh->skinned();
        for (std::uint32_t p = 0; p < mesh->parts.size(); ++p) {
            const camera::Material* m = d->MaterialForPart(p);
            if (!m) m = &DefaultMaterial();
            // The mesh's address and the part number tell parts apart within a material.
            const std::uint64_t second = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(mesh)) << 16) | (p & 0xFFFFu);
            const auto item = static_cast<std::uint32_t>(items_.size());
            if (view.shadowCasters) {
                if (m->transparent) continue;
                items_.push_back({mesh, p, d, m, nullptr});
                // For depth alone only the skinned flag splits the order, so copies of one mesh
                // part end up side by side whatever their materials.
                keys_.push_back({skinned ? 1u : 0u, second, item, false});
                continue;
            }
            std::uint64_t first = 0;
            if (m->transparent) {
                // Far to near: the larger the distance, the earlier.
                const float depth = std::max(0.0f, glm::dot(bounds.Centre() - view.eye, view.forward));
                // Bits of a non-negative float order like the number itself, so subtracting them
                // reverses the order: depth 1 (0x3F800000) gives 0xC07FFFFF and depth 2
                // (0x40000000) gives 0xBFFFFFFF, which sorts first. The top bit puts these keys
                // after opaque ones, whose variant must therefore stay below 128.
                first = (std::uint64_t{1} << 63) | (0xFFFFFFFFu - std::bit_cast<std::uint32_t>(depth));
            } else {
                const std::uint64_t variant = (skinned ? kSkinnedBit : 0u) | (m->shading == camera::Shading::Unlit ? kUnlitBit : 0u) |
                                              (lightmap ? kLightmapBit : 0u);
                // A lightmap is the drawing's picture of the current set: its index names it.
                const std::uint64_t map = lightmap ? static_cast<std::uint64_t>(std::min(d->lightmapPicture, 254) + 1) : 0u;
                // Variant from bit 56, lightmap in bits 48 to 55, material id below. The lightmap
                // number is 0 for none and index + 1 otherwise, capped at 255 so that it cannot
                // spill into the variant; indices from 254 up share a number, and the join test
                // below still tells their pictures apart.
                first = variant << 56 | map << 48 | (m->id() & ((std::uint64_t{1} << 48) - 1));
            }
            items_.push_back({mesh, p, d, m, lightmap});
            keys_.push_back({first, second, item, m->transparent});
        }
    }
    std::sort(keys_.begin(), keys_.end(), [](const SortKey& a, const SortKey& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    instances_.resize(items_.size() * GpuMeshCache::kInstanceFloats);
    float* out = instances_.data();
    for (const SortKey& key : keys_) {
        const Item& it = items_[key.item];
        const bool transparent = key.transparent;
        const bool skinned = it.drawing->skinned() && it.meshKey->skinned();
        DrawBatch3D* last = batches_.empty() ? nullptr : &batches_.back();
        // Compares the real values rather than the keys, which are shortened. Transparent parts
        // never join, so each keeps its own place in the far-to-near order.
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
            // The write position gives the index: 48 floats already written means this batch
            // starts at copy 2.
            b.firstInstance = static_cast<std::uint32_t>((out - instances_.data()) / GpuMeshCache::kInstanceFloats);
            batches_.push_back(b);
            // The push may have moved the vector's storage, so the earlier pointer cannot be
            // reused.
            last = &batches_.back();
        }
        ++last->instanceCount;
        const glm::mat4& m = it.drawing->transform().LocalToWorld();
        std::memcpy(out, &m[0][0], 16 * sizeof(float));
        std::memcpy(out + 16, &it.drawing->lightmapArea[0], 4 * sizeof(float));
        // A negative row becomes 0, so the shader is never handed a negative row.
        out[20] = static_cast<float>(std::max(0, it.drawing->paletteRow_));
        out[21] = it.drawing->takesShadows ? 1.0f : 0.0f;
        out[22] = out[23] = 0.0f;
        out += GpuMeshCache::kInstanceFloats;
    }
}

}  // namespace engine::render
