#pragma once
// Draws a mesh at its object with a list of materials, one per part of the mesh (the first
// material serves parts beyond the list). Materials are shared: changing materials[0]'s
// colour changes every drawing that shares it; OwnMaterial gives this drawing a copy of its own.
// The drawing shows while it runs (enabled, its object active); the object's layer decides
// which cameras see it.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/MeshData.h"
#include "engine/camera/Material.h"
#include "engine/core/Component.h"

namespace engine::render {

class MeshDrawing : public Component {
public:
    MeshDrawing() = default;
    MeshDrawing(const MeshDrawing& other);
    MeshDrawing& operator=(const MeshDrawing&) = delete;
    ~MeshDrawing() override;

    assets::MeshPtr mesh;
    std::vector<camera::MaterialPtr> materials;
    bool castsShadows = true;
    bool takesShadows = true;
    // The picture of the current lightmap set that holds this object's baked light (-1: none,
    // lit by the sun and the ambient light instead), and where in it (scale xy, offset zw of
    // the second UV set).
    int32_t lightmapPicture = -1;
    glm::vec4 lightmapArea{1, 1, 0, 0};

    // Replaces materials[index] by a copy that only this drawing uses, and returns it; null
    // when there is no such material.
    camera::MaterialPtr OwnMaterial(std::size_t index = 0);
    // The material a mesh part is drawn with: its own, else the first; null when there are none.
    const camera::Material* MaterialForPart(std::size_t part) const;

    // The mesh's bounds placed in the world, worked out again only when the object moved or
    // the mesh was replaced.
    const assets::Bounds& WorldBounds() const;
    virtual bool skinned() const { return false; }

    // The drawings that run now, for the renderer's walk (no search of the hierarchy). Valid
    // until a drawing is enabled, disabled or destroyed.
    static const std::vector<MeshDrawing*>& Running();

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    // The box the drawing fills in its object's space (the mesh's bounds, unless it bends),
    // and a number that changes whenever that box may have (the object's moves aside).
    virtual assets::Bounds LocalBounds() const;
    virtual std::uint64_t LocalBoundsStamp() const { return 0; }

private:
    friend class SceneRenderer;
    friend class DrawQueue;
    void Leave();

    std::int32_t slot_ = -1;               // place in Running()
    std::int32_t paletteRow_ = -1;         // this frame's row of joint matrices (skinned)
    mutable std::uint64_t boundsChange_ = ~std::uint64_t{0};
    mutable const assets::MeshData* boundsMesh_ = nullptr;
    mutable std::uint64_t boundsStamp_ = 0;
    mutable assets::Bounds worldBounds_;
};

ENGINE_COMPONENT(MeshDrawing, castsShadows, takesShadows, lightmapPicture, lightmapArea);

}  // namespace engine::render
