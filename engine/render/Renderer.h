#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Systems.h"
#include "engine/core/Result.h"
#include "engine/graphics/Color.h"
#include "engine/graphics/Texture.h"
#include "engine/render/DrawList.h"
#include "engine/render/DrawTarget.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/TextShaper.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Label.h"

namespace engine::render {

// Draws a frame of the world into a target: the 3D world through every running camera (see
// SceneRenderer), the 2D stage (sprite and line renderers, seen through the primary camera)
// over it, then every canvas of the UI tree from the back to the front,
// then the immediate-mode panels. The scene is first collected into a DrawList on the CPU
// (batched by texture), then sent to GL in one buffer upload and a draw call per batch.
//
// While a renderer lives, labels are measured with its fonts, so layout and drawing agree.
class Renderer {
public:
    // The target's context must work; the renderer keeps using the target, which must outlive it.
    static Result<std::unique_ptr<Renderer>> Create(DrawTarget& target);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    graphics::Color clearColor{0.96f, 0.95f, 0.91f, 1.0f};

    // The frame loop draws a frame in its render phase (before routines that wait for the
    // drawn frame) and shows it, until Detach or the renderer's end.
    void AttachToFrameLoop();
    void DetachFromFrameLoop();

    // One frame now: collect, draw, show. A failure (no context, a GL error) is kept in
    // lastError() and logged once.
    Status RenderFrame();
    // The CPU half: what the world looks like this frame, for a target of this size.
    void Collect(DrawList& out, glm::ivec2 size);
    // The GPU half. Without `clear`, draws over what the frame holds (the 3D world).
    Status Submit(const DrawList& list, glm::ivec2 size, bool clear = true);

    // The pixels of the last drawn frame, rows from the top (for screenshots).
    Result<std::shared_ptr<graphics::Texture>> ReadPixels();

    TextShaper& text() { return *text_; }
    SceneRenderer& scene() { return *scene_; }
    DrawTarget& target() { return target_; }
    const DrawList& lastFrame() const { return frame_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    std::uint64_t framesDrawn() const { return framesDrawn_; }

    // The GL error flags raised since the last call, as text; nothing when there were none.
    static std::optional<std::string> TakeGlError();

private:
    explicit Renderer(DrawTarget& target) : target_(target) {}
    Status Init();
    void CollectStage(DrawList& out, glm::ivec2 size);
    void CollectUi(DrawList& out, glm::ivec2 size);
    void CollectPanels(DrawList& out);
    unsigned TextureFor(const std::shared_ptr<const graphics::Texture>& texture, bool& coverage);
    void UploadGlyphs();

    DrawTarget& target_;
    std::unique_ptr<TextShaper> text_;
    TextureCache textures_;
    std::unique_ptr<SceneRenderer> scene_;
    DrawList frame_;
    std::shared_ptr<graphics::Texture> panelFont_;
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, atlasTexture_ = 0;
    int uScreen_ = -1, uCoverage_ = -1, uTexture_ = -1;
    std::size_t vboBytes_ = 0, iboBytes_ = 0;
    ui::Label::MeasureFn previousMeasurer_;
    std::optional<SystemId> system_;
    std::optional<std::string> lastError_;
    std::uint64_t framesDrawn_ = 0;
};

}  // namespace engine::render
