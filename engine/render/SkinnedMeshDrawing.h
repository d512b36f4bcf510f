#pragma once
// A mesh bent by a skeleton: each vertex follows up to four joints by its weights, with the
// joint matrices that animation writes into the animation::SkinPose on the same object (an
// empty palette draws the bind pose).

#include "engine/animation/SkinPose.h"
#include "engine/render/MeshDrawing.h"

namespace engine::render {

class SkinnedMeshDrawing : public MeshDrawing {
public:
    // How far the surface may reach past its joints (or past the bind pose's bounds before
    // animation wrote a pose), for culling; in the object's units.
    float boundsMargin = 0.5f;

    bool skinned() const override { return true; }
    const animation::SkinPose* pose() const { return Find<animation::SkinPose>(); }

protected:
    // Around the joints where the palette puts them, so a limb reaching out is not culled.
    assets::Bounds LocalBounds() const override;
    std::uint64_t LocalBoundsStamp() const override;
};

ENGINE_COMPONENT(SkinnedMeshDrawing, castsShadows, takesShadows, boundsMargin);

}  // namespace engine::render
