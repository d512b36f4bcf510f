#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Result.h"
#include "engine/render/GlyphAtlas.h"

namespace engine::render {

// A glyph rasterised into the atlas: where its bitmap sits (atlas pixels) and how it is
// placed against the pen (pixels, y down from the baseline to the bitmap's top is -top).
struct GlyphSlot {
    glm::ivec2 atlasAt{0};
    glm::ivec2 size{0};
    glm::ivec2 bearing{0};  // left, top
};

// One line shaped at one pixel size: glyph positions from the pen's start, in pixels.
struct ShapedLine {
    struct Glyph {
        std::uint32_t index = 0;
        float x = 0, y = 0;  // pen offset of this glyph (y up, as the font counts)
    };
    std::vector<Glyph> glyphs;
    float width = 0;
    int pixelSize = 0;
    bool bold = false;
    bool fallback = false;  // shaped with the fallback font: the reading font lacks some of its letters
};

// Text through HarfBuzz and FreeType with the reading font (Andika; DejaVu Sans where it is
// missing), regular and bold. Shaped lines are cached by text, size and weight, glyph bitmaps
// by glyph and size in the shared atlas, so a screen that does not change costs lookups only.
class TextShaper {
public:
    // Finds the fonts through fontconfig; fails when neither the reading font nor the
    // fallback is installed.
    static Result<std::unique_ptr<TextShaper>> Create();
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    // Sizes are rounded to whole pixels (at least 1, at most kMaxPixelSize).
    static constexpr int kMaxPixelSize = 512;
    const ShapedLine& Shape(std::string_view text, float pixelSize, bool bold);
    // Nothing for glyphs without a bitmap (a space) or when the atlas cannot take it.
    const GlyphSlot* Glyph(std::uint32_t index, int pixelSize, bool bold, bool fallback = false);

    // Line metrics of the font at a size, in pixels.
    float Ascender(int pixelSize, bool bold);
    float LineHeight(int pixelSize, bool bold);

    // The size of a line of text at a (fractional) size, for layout.
    glm::vec2 Measure(std::string_view text, float size, bool bold);

    GlyphAtlas& atlas() { return atlas_; }
    const std::string& fontFile(bool bold) const;
    std::size_t cachedLines() const { return lines_.size(); }

private:
    TextShaper() = default;
    struct Face;
    Face& FaceFor(bool bold, bool fallback = false);
    // Shapes the text into the face's own buffer; the count of letters the face lacks.
    int Missing(Face& face, std::string_view text, int pixelSize);
    void SetSize(Face& face, int pixelSize);

    std::unique_ptr<Face> regular_, bold_;
    std::unique_ptr<Face> fallbackRegular_, fallbackBold_;  // DejaVu beside Andika; null when the same
    GlyphAtlas atlas_;
    std::uint64_t atlasGeneration_ = 0;
    std::unordered_map<std::string, ShapedLine> lines_;
    std::unordered_map<std::uint64_t, GlyphSlot> glyphs_;
    std::unordered_map<std::uint64_t, glm::vec2> metrics_;  // ascender, line height
};

}  // namespace engine::render
