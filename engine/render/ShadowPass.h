#pragma once
// The sun's shadow map: a depth picture of the shadow casters seen from the sun, in an
// orthographic box around the part of the drawing camera's view within the shadow distance.
// The box is a sphere's worth wide whatever way the camera turns, and its centre moves in
// whole texels of the map, so the shadows' edges stand still while the camera moves.

#include <glm/glm.hpp>

#include "engine/core/Result.h"
#include "engine/render/DrawQueue.h"
#include "engine/render/ScenePass.h"

namespace engine::camera {
class Camera;
}

namespace engine::render {

class Sunlight;

class ShadowPass {
public:
    ShadowPass() = default;
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;

    // The sun's view-projection for a camera's view (aspect: its viewport's).
    static glm::mat4 LightMatrix(const Sunlight& sun, const camera::Camera& view, float aspect, int resolution);

    // Draws the casters into the map; the matrix for sampling it goes into `light`. Leaves
    // the map's framebuffer bound.
    Status Draw(const Sunlight& sun, const camera::Camera& view, float aspect, ScenePass& pass, DrawQueue& queue,
                const LightmapSets* lightmaps, const PassTextures& textures, FrameLight& light);

    // The depth picture (a 1 × 1 one before the first shadowed frame).
    unsigned map();

private:
    Status MakeStorage(int resolution);

    unsigned framebuffer_ = 0, depth_ = 0;
    int resolution_ = 0;
};

}  // namespace engine::render
