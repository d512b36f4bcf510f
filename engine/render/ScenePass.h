#pragma once
// Sends a view's DrawQueue to GL: one instanced draw per batch, with the shader variant, the
// material's settings and pictures, the frame's light and the shadow map bound. Used for the
// cameras' colour passes and, with the depth-only variants, for the sun's shadow map.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Result.h"
#include "engine/render/DrawQueue.h"
#include "engine/render/GpuMeshCache.h"
#include "engine/render/ScenePrograms.h"
#include "engine/render/TextureCache.h"

namespace engine::render {

// The light and haze of the frame, the same for every batch.
struct FrameLight {
    glm::vec3 sunDirection{0, -1, 0};
    glm::vec3 sunColor{1.0f};
    glm::vec3 sky{0.5f}, ground{0.3f};
    glm::vec4 fog{0.0f};        // start, end, on
    glm::vec3 hazeColor{1.0f};
    bool shadows = false;
    glm::mat4 shadowMatrix{1.0f};
    float shadowTexel = 0, shadowOffset = 0, shadowDarkness = 0;
};

struct PassTextures {
    unsigned white = 0;       // 1 × 1 white: materials without a picture
    unsigned shadowMap = 0;   // depth with comparison (a 1 × 1 one when there are no shadows)
    unsigned palette = 0;     // joint matrices, float RGBA
};

class ScenePass {
public:
    ScenePass(ScenePrograms& programs, GpuMeshCache& meshes, TextureCache& textures)
        : programs_(programs), meshes_(meshes), textures_(textures) {}
    ~ScenePass();
    ScenePass(const ScenePass&) = delete;
    ScenePass& operator=(const ScenePass&) = delete;

    // Draws the queue into the bound framebuffer with depth testing on. With depthOnly, the
    // depth-only variants and no colour writes.
    Status Draw(const DrawQueue& queue, const glm::mat4& viewProjection, const glm::vec3& eye, const FrameLight& light,
                const PassTextures& textures, bool depthOnly);

    std::uint64_t drawCalls() const { return drawCalls_; }
    void ResetCounts() { drawCalls_ = 0; }

private:
    ScenePrograms& programs_;
    GpuMeshCache& meshes_;
    TextureCache& textures_;
    unsigned instanceBuffer_ = 0;
    std::size_t instanceBytes_ = 0;
    std::uint64_t drawCalls_ = 0;
};

}  // namespace engine::render
