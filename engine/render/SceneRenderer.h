#pragma once
// The 3D world's part of a frame: through every running camera, from the lowest draw order
// up, into its viewport: wiped as the camera says, the sun's shadow map for that camera, the
// meshes its seen layers and frustum let through (sorted, instanced), then world text and
// lines. The Renderer draws the 2D stage and the UI over what this leaves.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Result.h"
#include "engine/graphics/Color.h"
#include "engine/render/DrawQueue.h"
#include "engine/render/DrawTarget.h"
#include "engine/render/FrameGather.h"
#include "engine/render/GpuMeshCache.h"
#include "engine/render/ScenePass.h"
#include "engine/render/ScenePrograms.h"
#include "engine/render/ShadowPass.h"
#include "engine/render/TextureCache.h"
#include "engine/render/WorldOverlay.h"

namespace engine::camera {
class Camera;
}

namespace engine::render {

class TextShaper;

// What the last frame took, for tests and benchmarks.
struct SceneStats {
    std::uint32_t cameras = 0;
    std::uint64_t drawCalls = 0;         // GL draws of the 3D part (shadow map included)
    std::uint64_t shadowDrawCalls = 0;
    std::uint64_t objectsSubmitted = 0;  // mesh drawings sent to GL by the cameras' passes
    std::uint64_t objectsCulled = 0;     // ... and left out by the frustum test
    std::uint64_t shadowCasters = 0;
};

class SceneRenderer {
public:
    SceneRenderer(GlFlavour flavour, TextShaper& text, TextureCache& textures);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Shadow maps can be switched off for the whole renderer (a low quality setting).
    bool shadows = true;

    // Draws every running camera into the framebuffer bound now (which it binds again after
    // the shadow pass), the parts no camera wipes in `clearColor`. `uploadGlyphs` puts glyphs
    // placed while building text into the atlas. False in `drew` when no camera runs: nothing
    // was touched.
    Status Draw(glm::ivec2 size, const graphics::Color& clearColor, unsigned atlas, const std::function<void()>& uploadGlyphs,
                bool& drew);

    const SceneStats& stats() const { return stats_; }
    GpuMeshCache& meshes() { return meshes_; }

    // Running cameras in the order they draw.
    static std::vector<camera::Camera*> CamerasInOrder();
    // The projection a camera draws with into a viewport of this pixel shape.
    static glm::mat4 ProjectionFor(const camera::Camera& camera, float aspect);

private:
    Status MakeSmallTextures();
    void UploadPalettes();

    ScenePrograms programs_;
    GpuMeshCache meshes_;
    TextureCache& textures_;
    ScenePass pass_;
    ShadowPass shadow_;
    WorldOverlay overlay_;
    FrameGather gather_;
    DrawQueue queue_, shadowQueue_;
    PassTextures small_;
    std::vector<float> palettes_;
    std::vector<std::pair<const void*, std::uint64_t>> paletteStamp_, lastPaletteStamp_;
    int paletteWidth_ = 0, paletteRows_ = 0;
    SceneStats stats_;
};

}  // namespace engine::render
