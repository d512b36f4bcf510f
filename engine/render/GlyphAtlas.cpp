/*
 * Packs coverage bitmaps into one square CPU-side image, shelf by shelf, and tracks which rows
 * changed so that a texture copy can be updated in bands. Place reserves a spot, Write fills it
 * and widens the dirty range, and TakeDirtyRows hands that range over and clears it. Reset marks
 * every row dirty and raises the generation, so places handed out earlier can be recognised as
 * void.
 */
#include "engine/render/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/render/DrawList.h"

namespace engine::render {

static_assert(DrawList::kSolidUv.x * GlyphAtlas::kSize > 0 && DrawList::kSolidUv.x * GlyphAtlas::kSize < GlyphAtlas::kSolidPatch,
              "solid shapes must sample inside the atlas's white patch");

namespace {
constexpr int kGap = 1;  // between glyphs, so linear filtering never bleeds a neighbour in
}

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<std::size_t>(kSize) * kSize, 0) { Reset(); }

void GlyphAtlas::Reset() {
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    for (int y = 0; y < kSolidPatch; ++y)
        std::memset(&pixels_[static_cast<std::size_t>(y) * kSize], 255, kSolidPatch);
    shelfX_ = kSolidPatch + kGap;
    shelfY_ = 0;
    shelfHeight_ = kSolidPatch;
    dirtyFirst_ = 0;
    dirtyEnd_ = kSize;
    ++generation_;
}

std::optional<glm::ivec2> GlyphAtlas::Place(glm::ivec2 size) {
    if (size.x <= 0 || size.y <= 0 || size.x > kSize || size.y > kSize) return std::nullopt;
    // With shelfX_ at 2040, a glyph 10 wide would end at 2050, past 2048, so it opens a new shelf
    // below the tallest glyph of this one.
    if (shelfX_ + size.x > kSize) {  // next shelf
        shelfY_ += shelfHeight_ + kGap;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + size.y > kSize) return std::nullopt;
    const glm::ivec2 at{shelfX_, shelfY_};
    shelfX_ += size.x + kGap;
    shelfHeight_ = std::max(shelfHeight_, size.y);
    return at;
}

void GlyphAtlas::Write(glm::ivec2 at, glm::ivec2 size, const std::uint8_t* rows, int pitch) {
    for (int y = 0; y < size.y; ++y)
        std::memcpy(&pixels_[static_cast<std::size_t>(at.y + y) * kSize + static_cast<std::size_t>(at.x)],
                    rows + static_cast<std::ptrdiff_t>(y) * pitch, static_cast<std::size_t>(size.x));
    // An empty range is replaced, not merged, because taking the minimum with its 0 would stretch
    // the band up to the top row.
    if (dirtyEnd_ <= dirtyFirst_) {
        dirtyFirst_ = at.y;
        dirtyEnd_ = at.y + size.y;
    } else {
        dirtyFirst_ = std::min(dirtyFirst_, at.y);
        dirtyEnd_ = std::max(dirtyEnd_, at.y + size.y);
    }
}

std::pair<int, int> GlyphAtlas::TakeDirtyRows() {
    const std::pair<int, int> rows{dirtyFirst_, dirtyEnd_};
    dirtyFirst_ = dirtyEnd_ = 0;
    return rows;
}

}  // namespace engine::render
