#pragma once
// A mesh bent by a skeleton: each vertex follows up to four joints by its weights, with the
// joint matrices that animation writes into the animation::SkinPose on the same object (an
// empty palette draws the bind pose).

#include "engine/animation/SkinPose.h"
#include "engine/render/MeshDrawing.h"

namespace engine::render {

class SkinnedMeshDrawing : public MeshDrawing {
public:
    // How far the limbs may reach past the bind pose's bounds, for culling (world units).
    float boundsMargin = 0.5f;

    bool skinned() const override { return true; }
    const animation::SkinPose* pose() const { return Find<animation::SkinPose>(); }

protected:
    float BoundsMargin() const override { return boundsMargin; }
};

ENGINE_COMPONENT(SkinnedMeshDrawing, castsShadows, takesShadows, boundsMargin);

}  // namespace engine::render
