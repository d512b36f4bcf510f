/*
 * Collects a frame's 2D shapes and lays them out as few draw calls. The Add methods append
 * vertices and indices, then AddShape links the shape into a group with the same texture and clip.
 * Groups stay in paint order; the first read after a change copies their indices together into
 * batches. Vertices keep their places, only indices are regrouped. Clear resets it all, open clips
 * included.
 */
#include "engine/render/DrawList.h"

#include <algorithm>

namespace engine::render {

namespace {

// How far back a shape looks for a batch to join: past this many batches, or this many shapes
// to test for overlap, it opens a new one. Either way the picture is the same; the bounds keep
// the work per shape small on screens of thousands of shapes.
constexpr int kLookBackGroups = 16;
constexpr int kLookBackShapes = 256;

}  // namespace

void DrawList::Clear() {
    vertices_.clear();
    added_.clear();
    shapes_.clear();
    groups_.clear();
    clips_.clear();
    indices_.clear();
    batches_.clear();
    laidOut_ = true;
}

// Each stored clip is already cut by those around it, so the top one is enough. Inside {0, 0, 100,
// 100}, pushing {80, 50, 40, 20} stores {80, 50, 20, 20}. Rectangles that do not meet store a
// width or height of 0, not a negative one.
void DrawList::PushClip(ClipRect r) {
    if (!clips_.empty()) {
        const ClipRect& o = clips_.back();
        const std::int32_t x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
        const std::int32_t x1 = std::min(r.x + r.width, o.x + o.width), y1 = std::min(r.y + r.height, o.y + o.height);
        r = {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
    }
    r.width = std::max(r.width, 0);
    r.height = std::max(r.height, 0);
    clips_.push_back(r);
}

void DrawList::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
}

// Boxes that merely touch the clip's edge count as outside. Without a clip nothing is culled.
bool DrawList::Culled(glm::vec2 min, glm::vec2 max) const {
    if (clips_.empty()) return false;
    const ClipRect& c = clips_.back();
    return max.x <= static_cast<float>(c.x) || max.y <= static_cast<float>(c.y) ||
           min.x >= static_cast<float>(c.x + c.width) || min.y >= static_cast<float>(c.y + c.height);
}

// Walks back from the newest group. With pictures in group 0 and letters in group 1, a new picture
// clear of the letters passes group 1 and joins group 0; one that overlaps a letter opens group 2,
// since joining group 0 would paint it under that letter.
std::size_t DrawList::GroupFor(const std::shared_ptr<const graphics::Texture>& texture, const Bounds& bounds) {
    const bool clipped = !clips_.empty();
    const ClipRect clip = clipped ? clips_.back() : ClipRect{};
    auto fits = [&](const DrawBatch& b) {
        return b.texture == texture && b.clipped == clipped && (!clipped || b.clip == clip);
    };
    int shapesTested = 0;
    // Whether joining a group further back than this one would paint the shape before one of
    // this group's that it overlaps (or the look back has gone far enough).
    auto blocks = [&](const Group& group) {
        if (!group.bounds.Overlaps(bounds)) return false;
        // The group's bounds may span gaps, so an overlap there is checked shape by shape.
        // shapesTested adds up over the groups visited in one call.
        for (std::int32_t s = group.firstShape; s >= 0; s = shapes_[static_cast<std::size_t>(s)].next)
            if (++shapesTested > kLookBackShapes || shapes_[static_cast<std::size_t>(s)].bounds.Overlaps(bounds))
                return true;
        return false;
    };
    for (std::size_t g = groups_.size(), looked = 0; g-- > 0 && looked < kLookBackGroups; ++looked) {
        // Tested before blocks: a shape that joins this group is painted after its members, so
        // overlapping them does no harm.
        if (fits(groups_[g].batch)) return g;
        if (blocks(groups_[g])) break;
    }
    groups_.push_back({{texture, clipped, clip, 0, 0}, bounds, -1, -1});
    return groups_.size() - 1;
}

// The caller has already appended the indices, so everything in added_ from firstIndex on is this
// shape. Shapes of a group are linked by position in shapes_, which stays valid when the vector
// grows.
void DrawList::AddShape(const std::shared_ptr<const graphics::Texture>& texture, const Bounds& bounds,
                        std::uint32_t firstIndex) {
    Group& group = groups_[GroupFor(texture, bounds)];
    const auto shape = static_cast<std::int32_t>(shapes_.size());
    shapes_.push_back({bounds, firstIndex, static_cast<std::uint32_t>(added_.size()) - firstIndex});
    if (group.lastShape >= 0) shapes_[static_cast<std::size_t>(group.lastShape)].next = shape;
    else group.firstShape = shape;
    group.lastShape = shape;
    group.bounds.Grow(bounds);
    laidOut_ = false;
}

const std::vector<std::uint32_t>& DrawList::indices() const {
    batches();
    return indices_;
}

const std::vector<DrawBatch>& DrawList::batches() const {
    if (laidOut_) return batches_;
    indices_.clear();
    indices_.reserve(added_.size());
    batches_.clear();
    // With 6 indices per shape, shapes 0 and 2 in group 0 and shape 1 in group 1, indices_ holds
    // shapes 0, 2, 1 and the batches cover 0 to 11 and 12 to 17.
    for (const Group& group : groups_) {
        DrawBatch b = group.batch;
        b.firstIndex = static_cast<std::uint32_t>(indices_.size());
        for (std::int32_t s = group.firstShape; s >= 0; s = shapes_[static_cast<std::size_t>(s)].next) {
            const Shape& shape = shapes_[static_cast<std::size_t>(s)];
            indices_.insert(indices_.end(), added_.begin() + shape.firstIndex,
                            added_.begin() + shape.firstIndex + shape.indexCount);
        }
        b.indexCount = static_cast<std::uint32_t>(indices_.size()) - b.firstIndex;
        batches_.push_back(std::move(b));
    }
    laidOut_ = true;
    return batches_;
}

void DrawList::AddQuad(const std::shared_ptr<const graphics::Texture>& texture, const std::array<glm::vec2, 4>& p,
                       const std::array<glm::vec2, 4>& uv, graphics::Color32 color) {
    if (color.a == 0) return;
    const glm::vec2 lo = glm::min(glm::min(p[0], p[1]), glm::min(p[2], p[3]));
    const glm::vec2 hi = glm::max(glm::max(p[0], p[1]), glm::max(p[2], p[3]));
    if (Culled(lo, hi)) return;
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    const auto first = static_cast<std::uint32_t>(added_.size());
    for (int i = 0; i < 4; ++i) vertices_.push_back({p[i], uv[i], color});
    // The two triangles share the diagonal from corner 0 to corner 2; base 4 gives 4, 5, 6 and 4,
    // 6, 7.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) added_.push_back(base + i);
    AddShape(texture, {lo, hi}, first);
}

void DrawList::AddImage(const std::shared_ptr<const graphics::Texture>& texture, glm::vec2 min, glm::vec2 max,
                        glm::vec2 uvMin, glm::vec2 uvMax, graphics::Color32 color) {
    AddQuad(texture, {min, {max.x, min.y}, max, {min.x, max.y}},
            {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}}, color);
}

void DrawList::AddRect(glm::vec2 min, glm::vec2 max, graphics::Color32 color) {
    // All four corners sample one point of the white patch, so the colour comes out flat.
    AddImage(nullptr, min, max, kSolidUv, kSolidUv, color);
}

void DrawList::AddSliced(const std::shared_ptr<const graphics::Texture>& texture, glm::vec2 min, glm::vec2 max,
                         glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 border, glm::vec4 uvBorder, graphics::Color32 color) {
    const glm::vec2 size = max - min;
    border = glm::max(border, glm::vec4(0.0f));
    // Borders that together exceed the rectangle shrink in proportion.
    const float across = border.x + border.z, down = border.y + border.w;
    // Borders of 30 and 10 on a width of 20 shrink by 20/40 to 15 and 5. uvBorder is not shrunk,
    // so the whole corner image is squeezed in.
    if (across > size.x && across > 0) { border.x *= size.x / across; border.z *= size.x / across; }
    if (down > size.y && down > 0) { border.y *= size.y / down; border.w *= size.y / down; }
    const float xs[4] = {min.x, min.x + border.x, max.x - border.z, max.x};
    const float ys[4] = {min.y, min.y + border.y, max.y - border.w, max.y};
    const float us[4] = {uvMin.x, uvMin.x + uvBorder.x, uvMax.x - uvBorder.z, uvMax.x};
    const float vs[4] = {uvMin.y, uvMin.y + uvBorder.y, uvMax.y - uvBorder.w, uvMax.y};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // After such a shrink the two inner edges meet, so the middle column is empty and
            // skipped.
            if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue;
            AddImage(texture, {xs[col], ys[row]}, {xs[col + 1], ys[row + 1]}, {us[col], vs[row]}, {us[col + 1], vs[row + 1]}, color);
        }
}

// The whole call is one shape and is not culled; the clip travels with its batch. The bounds cover
// every vertex given, used or not, which can only make batching more cautious.
void DrawList::AddTriangles(const std::shared_ptr<const graphics::Texture>& texture, std::span<const DrawVertex> vertices,
                            std::span<const std::uint32_t> indices) {
    if (indices.empty() || vertices.empty()) return;
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    const auto first = static_cast<std::uint32_t>(added_.size());
    Bounds bounds{vertices.front().position, vertices.front().position};
    for (const DrawVertex& v : vertices) bounds.Grow({v.position, v.position});
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    for (std::uint32_t i : indices)
        if (i < vertices.size()) added_.push_back(base + i);
        else added_.push_back(base);  // an index past the vertices would read outside them
    AddShape(texture, bounds, first);
}

}  // namespace engine::render
