/*
 * Turns world text and lines into coloured, textured triangles on the CPU, then streams them to
 * one shared vertex buffer and draws them blended. Build sorts the triangles into two lists, one
 * tested against scene depth and one drawn over everything; lines go only into the first. Draw
 * sends each non-empty list through Upload in that order. Build discards the previous camera's
 * triangles, so each camera needs its Build followed by its Draw before the next Build.
 */
#include "engine/render/WorldOverlay.h"

#include <algorithm>
#include <cstddef>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/camera/Camera.h"
#include "engine/camera/LineDrawing.h"
#include "engine/camera/WorldText.h"
#include "engine/core/SceneObject.h"
#include "engine/render/DrawList.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/TextShaper.h"

namespace engine::render {

namespace {
// Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. Clamping first
// keeps out-of-range colours from wrapping.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

// Both names stay 0 until the first Upload; after that the GL context must still be current here.
WorldOverlay::~WorldOverlay() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
}

void WorldOverlay::Quad(std::vector<Vertex>& out, const glm::vec3 c[4], const glm::vec2 uv0, const glm::vec2 uv1,
                        const graphics::Color& colour) {
    const std::uint8_t col[4] = {Byte(colour.r), Byte(colour.g), Byte(colour.b), Byte(colour.a)};
    // Corners: top-left, top-right, bottom-right, bottom-left; drawn from both sides.
    const glm::vec2 uv[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
    // Two triangles share the 0-2 diagonal, so a quad costs six unindexed vertices.
    for (int i : {0, 1, 2, 0, 2, 3}) out.push_back({c[i], uv[i], {col[0], col[1], col[2], col[3]}});
}

void WorldOverlay::Ribbon(std::vector<Vertex>& out, const glm::vec3& a, const glm::vec3& b, float wa, float wb,
                          const graphics::Color& ca, const graphics::Color& cb, const glm::vec3& eye) {
    const glm::vec3 along = b - a;
    // Perpendicular to both the segment and the direction from its midpoint to the eye, so the
    // ribbon shows its full width to the camera.
    glm::vec3 side = glm::cross(along, eye - (a + b) * 0.5f);
    const float len = glm::length(side);
    // The cross product vanishes for a zero-length segment or one pointing straight at the eye;
    // normalising it would divide by zero.
    if (len <= 1e-6f) return;
    side /= len;
    const glm::vec3 corners[4] = {a + side * wa * 0.5f, b + side * wb * 0.5f, b - side * wb * 0.5f, a - side * wa * 0.5f};
    const std::uint8_t A[4] = {Byte(ca.r), Byte(ca.g), Byte(ca.b), Byte(ca.a)};
    const std::uint8_t B[4] = {Byte(cb.r), Byte(cb.g), Byte(cb.b), Byte(cb.a)};
    const std::uint8_t* col[4] = {A, B, B, A};
    for (int i : {0, 1, 2, 0, 2, 3})
        out.push_back({corners[i], DrawList::kSolidUv, {col[i][0], col[i][1], col[i][2], col[i][3]}});
}

void WorldOverlay::Build(const camera::Camera& view, const std::vector<const camera::WorldText*>& texts,
                         const std::vector<const camera::LineDrawing*>& lines) {
    tested_.clear();
    onTop_.clear();
    const Transform& eyeT = view.transform();
    const glm::vec3 eye = eyeT.Position();
    const float k = 1.0f / static_cast<float>(GlyphAtlas::kSize);
    for (const camera::WorldText* t : texts) {
        if (!view.Sees(t->sceneObject().layer())) continue;
        const Transform& tr = t->transform();
        glm::vec3 right = tr.Right(), up = tr.Up();
        if (t->faceCamera) {
            right = eyeT.Right();
            up = eyeT.Up();
        }
        const ShapedLine& line = text_.Shape(t->text, static_cast<float>(kTextPixels), t->bold);
        // World units per shaped pixel: characterSize 0.5 with a world scale of 2 gives 0.5 / 64 *
        // 2 = 1/64, so one em is one unit tall.
        const float unit = t->characterSize / static_cast<float>(kTextPixels) * tr.WorldScale().y;
        const float ascender = text_.Ascender(kTextPixels, t->bold);
        const float height = text_.LineHeight(kTextPixels, t->bold);
        // Centred on the object both ways: across the line's width, and up and down between
        // the font's ascender and descender.
        const float x0 = -line.width * 0.5f;
        // Offsets are measured up from the baseline. With ascender 48 and height 60 the shift is
        // -18, putting the line's top at 30 and its bottom at -30.
        const float yShift = -(ascender - height * 0.5f);
        const glm::vec3 origin = tr.Position();
        std::vector<Vertex>& out = t->depthTested ? tested_ : onTop_;
        for (const ShapedLine::Glyph& g : line.glyphs) {
            const GlyphSlot* slot = text_.Glyph(g.index, line.pixelSize, line.bold, line.fallback);
            // A skipped glyph leaves no gap to repair, since the others take their positions from
            // the shaped line.
            if (!slot) continue;
            const float left = x0 + g.x + static_cast<float>(slot->bearing.x);
            const float gt = g.y + static_cast<float>(slot->bearing.y) + yShift;
            const float w = static_cast<float>(slot->size.x), h = static_cast<float>(slot->size.y);
            auto at = [&](float px, float py) { return origin + right * (px * unit) + up * (py * unit); };
            const glm::vec3 corners[4] = {at(left, gt), at(left + w, gt), at(left + w, gt - h), at(left, gt - h)};
            Quad(out, corners, glm::vec2(slot->atlasAt) * k, glm::vec2(slot->atlasAt + slot->size) * k, t->color);
        }
    }
    for (const camera::LineDrawing* l : lines) {
        if (!view.Sees(l->sceneObject().layer())) continue;
        const auto& pts = l->Points();
        const std::size_t n = pts.size();
        const graphics::Color tint = l->material ? l->material->color() : graphics::Color::White();
        auto at = [&](std::size_t i) { return l->localPoints ? l->transform().PointToWorld(pts[i]) : pts[i]; };
        // Position along the line by point index, not by distance: five points give 0, 0.25, 0.5,
        // 0.75, 1. It is called only when n is at least 2, so the divisor is never zero.
        auto along = [&](std::size_t i) { return static_cast<float>(i) / static_cast<float>(n - 1); };
        // Written as i + 1 < n because n - 1 would wrap around for an empty line.
        for (std::size_t i = 0; i + 1 < n; ++i)
            Ribbon(tested_, at(i), at(i + 1), l->WidthAt(along(i)), l->WidthAt(along(i + 1)), l->colors.ColorAt(along(i)) * tint,
                   l->colors.ColorAt(along(i + 1)) * tint, eye);
    }
}

void WorldOverlay::Upload(const std::vector<Vertex>& v) {
    if (!vao_) {
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        // Each pointer call records the buffer bound at that moment in the vertex array, so vbo_
        // must be bound before these.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t bytes = v.size() * sizeof(Vertex);
    // Grows at least twofold and never shrinks: from 1000 bytes, a need of 1200 gives 2000 and a
    // need of 5000 gives 5000.
    if (bytes > vboBytes_) vboBytes_ = std::max(bytes, vboBytes_ * 2);
    // Respecifying the storage detaches it from draws already queued, so the second list can reuse
    // the buffer without disturbing the first.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), v.data());
}

Status WorldOverlay::Draw(const OverlayProgram& program, const glm::mat4& viewProjection, unsigned atlas) {
    if (empty()) return Ok();
    glUseProgram(program.name);
    glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha is blended with its own factors so that coverage accumulates in the target: 0.5 over
    // 0.5 gives 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    // Depth is tested but not written, so the transparent parts of a glyph's quad don't hide what
    // is drawn behind it later.
    glDepthMask(GL_FALSE);
    for (const std::vector<Vertex>* list : {&tested_, &onTop_}) {
        if (list->empty()) continue;
        if (list == &onTop_) glDisable(GL_DEPTH_TEST);
        Upload(*list);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(list->size()));
        ++drawCalls_;
    }
    // Depth writes must come back on, as the mask also blocks depth clears.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    return Ok();
}

}  // namespace engine::render
