#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/graphics/Color.h"
#include "engine/graphics/Texture.h"

namespace engine::render {

// Pixels of the frame, origin at its top-left corner, y down (as pictures and the immediate
// panels count them).
struct ClipRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

struct DrawVertex {
    glm::vec2 position;  // frame pixels, top-left origin
    glm::vec2 uv;        // 0..1 across the texture, (0, 0) its top-left pixel
    graphics::Color32 color;
};

// Consecutive triangles that share one texture and one clip rectangle: one GL draw call.
// A null texture is the renderer's shared atlas (glyphs, and a white patch solid shapes use).
struct DrawBatch {
    std::shared_ptr<const graphics::Texture> texture;
    bool clipped = false;
    ClipRect clip;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

// One frame's 2D drawing, painted as if in the order it was added. A shape joins the batch of
// the last one with its texture and clip, so a screen of panels and text costs a handful of
// draw calls; it may also join an earlier such batch when it overlaps nothing drawn since,
// which keeps what shows the same. Alternating pictures and text that do not overlap (a grid
// of tiles, each with its letter) so take two batches rather than one per shape.
class DrawList {
public:
    // Where solid shapes sample the shared atlas (its white patch).
    static constexpr glm::vec2 kSolidUv{2.0f / 2048.0f, 2.0f / 2048.0f};

    void Clear();

    // Shapes after this are cut to the rectangle, intersected with the one around it.
    void PushClip(ClipRect rect);
    void PopClip();

    void AddRect(glm::vec2 min, glm::vec2 max, graphics::Color32 color);
    void AddImage(const std::shared_ptr<const graphics::Texture>& texture, glm::vec2 min, glm::vec2 max,
                  glm::vec2 uvMin, glm::vec2 uvMax, graphics::Color32 color);
    // Corners and their texture points in order top-left, top-right, bottom-right, bottom-left.
    void AddQuad(const std::shared_ptr<const graphics::Texture>& texture, const std::array<glm::vec2, 4>& corners,
                 const std::array<glm::vec2, 4>& uvs, graphics::Color32 color);
    // Nine-slice: corners keep `border` pixels (left, top, right, bottom) of the frame and
    // `uvBorder` of the texture; edges stretch one way, the middle both. Borders wider than the
    // rectangle shrink in proportion so they never overlap.
    void AddSliced(const std::shared_ptr<const graphics::Texture>& texture, glm::vec2 min, glm::vec2 max,
                   glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 border, glm::vec4 uvBorder, graphics::Color32 color);
    // Triangles as given (the immediate panels' draw lists); indices count from the first of
    // these vertices.
    void AddTriangles(const std::shared_ptr<const graphics::Texture>& texture, std::span<const DrawVertex> vertices,
                      std::span<const std::uint32_t> indices);

    const std::vector<DrawVertex>& vertices() const { return vertices_; }
    // In batch order; each batch's triangles in the order their shapes were added.
    const std::vector<std::uint32_t>& indices() const;
    const std::vector<DrawBatch>& batches() const;

private:
    struct Bounds {
        glm::vec2 min, max;
        bool Overlaps(const Bounds& o) const {
            return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
        }
        void Grow(const Bounds& o) {
            min = glm::min(min, o.min);
            max = glm::max(max, o.max);
        }
    };
    struct Shape {
        Bounds bounds;
        std::uint32_t firstIndex, indexCount;  // in added_
        std::int32_t next = -1;                // the next shape of its batch
    };
    struct Group {
        DrawBatch batch;  // texture and clip; its range is set when the list is read
        Bounds bounds;    // around all of its shapes
        std::int32_t firstShape, lastShape;
    };

    // The group a shape of these bounds goes into: the last one if it has the texture and
    // clip, else an earlier one with them that nothing drawn since overlaps, else a new one.
    std::size_t GroupFor(const std::shared_ptr<const graphics::Texture>& texture, const Bounds& bounds);
    void AddShape(const std::shared_ptr<const graphics::Texture>& texture, const Bounds& bounds,
                  std::uint32_t firstIndex);
    bool Culled(glm::vec2 min, glm::vec2 max) const;

    std::vector<DrawVertex> vertices_;
    std::vector<std::uint32_t> added_;  // indices in the order shapes came
    std::vector<Shape> shapes_;
    std::vector<Group> groups_;
    std::vector<ClipRect> clips_;
    // The batches and their indices, laid out from the groups when first read after a change.
    mutable std::vector<std::uint32_t> indices_;
    mutable std::vector<DrawBatch> batches_;
    mutable bool laidOut_ = true;
};

}  // namespace engine::render
