#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

// One coverage channel the size of the shared atlas: glyph bitmaps packed in shelves, and a
// white patch in the top-left corner that solid shapes sample, so text and plain panels
// share a texture and a batch.
class GlyphAtlas {
public:
    static constexpr int kSize = 2048;
    static constexpr int kSolidPatch = 4;

    GlyphAtlas();

    // Where a bitmap of this size goes; none when the atlas is full.
    std::optional<glm::ivec2> Place(glm::ivec2 size);
    // Copies coverage rows (pitch bytes apart) to a placed spot.
    void Write(glm::ivec2 at, glm::ivec2 size, const std::uint8_t* rows, int pitch);
    // Empties the atlas (the white patch stays); whoever kept places checks `generation`.
    void Reset();
    std::uint64_t generation() const { return generation_; }

    const std::uint8_t* pixels() const { return pixels_.data(); }
    // Rows written since the last call, [first, end); empty when none.
    std::pair<int, int> TakeDirtyRows();

private:
    std::vector<std::uint8_t> pixels_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    int dirtyFirst_ = 0, dirtyEnd_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace engine::render
