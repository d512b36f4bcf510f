#pragma once
// World text and depth-tested lines, as triangles on the glyph atlas (text samples the
// glyphs' coverage, lines its white patch), built for each camera since text may turn to face
// it and lines always do. Text is shaped by the renderer's TextShaper, as the UI's labels are.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Result.h"
#include "engine/graphics/Color.h"
#include "engine/render/ScenePrograms.h"

namespace engine::camera {
class Camera;
class LineDrawing;
class WorldText;
}

namespace engine::render {

class TextShaper;

class WorldOverlay {
public:
    // Text is shaped at this many pixels per em and scaled to its size in the world.
    static constexpr int kTextPixels = 64;

    explicit WorldOverlay(TextShaper& text) : text_(text) {}
    ~WorldOverlay();
    WorldOverlay(const WorldOverlay&) = delete;
    WorldOverlay& operator=(const WorldOverlay&) = delete;

    // The given texts and lines as one camera sees them (by the layers it sees).
    void Build(const camera::Camera& view, const std::vector<const camera::WorldText*>& texts,
               const std::vector<const camera::LineDrawing*>& lines);
    bool empty() const { return tested_.empty() && onTop_.empty(); }
    // Draws what Build made with the atlas bound to unit 0; the glyphs it placed must have
    // been uploaded to the atlas first.
    Status Draw(const OverlayProgram& program, const glm::mat4& viewProjection, unsigned atlas);

    std::uint64_t drawCalls() const { return drawCalls_; }
    void ResetCounts() { drawCalls_ = 0; }

private:
    struct Vertex {
        glm::vec3 position;
        glm::vec2 uv;
        std::uint8_t color[4];
    };
    void Quad(std::vector<Vertex>& out, const glm::vec3 corners[4], const glm::vec2 uv0, const glm::vec2 uv1,
              const graphics::Color& colour);
    void Ribbon(std::vector<Vertex>& out, const glm::vec3& a, const glm::vec3& b, float wa, float wb,
                const graphics::Color& ca, const graphics::Color& cb, const glm::vec3& eye);
    void Upload(const std::vector<Vertex>& v);

    TextShaper& text_;
    std::vector<Vertex> tested_, onTop_;
    unsigned vao_ = 0, vbo_ = 0;
    std::size_t vboBytes_ = 0;
    std::uint64_t drawCalls_ = 0;
};

}  // namespace engine::render
