/*
 * Turns UTF-8 text into positioned glyphs and glyph bitmaps, using fontconfig to find fonts,
 * HarfBuzz to shape and FreeType to rasterise. Create opens the regular and bold faces, each with
 * a fallback where a second font is found. Shape picks one face for a whole line and caches the
 * result; Glyph then takes the line's indices, pixel size, weight and fallback flag, since an
 * index means something only in the face that produced it. All calls share each face's current
 * pixel size, so a method sets it before it reads the face.
 */
#include "engine/render/TextShaper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

namespace engine::render {

namespace {
// Caches past this size start over: a screen that shows ever new texts (a clock) must not
// grow them without end.
constexpr std::size_t kMaxCachedLines = 8192;

// Returns the font's path, or an empty string when the best match is another family. For
// "Andika:bold" the name compared is the part before the colon, "Andika".
std::string FindFont(const char* pattern) {
    std::string file;
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!p) return file;
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, p, &result)) {
        FcChar8* path = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
            FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
            // fontconfig always answers with something; take only the family asked for.
            const std::string asked(pattern, std::strcspn(pattern, ":"));
            // The strings belong to the match, so the path is copied before the pattern is
            // destroyed.
            if (asked == reinterpret_cast<const char*>(family)) file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(p);
    return file;
}

// Packs bold into bit 0, fallback into bit 1, the size from bit 2 and the index from bit 24. Sizes
// up to 512 end at bit 11, so fields do not overlap: index 5 at size 16 in bold gives 5 * 2^24 +
// 64 + 1 = 83886145.
std::uint64_t GlyphKey(std::uint32_t index, int size, bool bold, bool fallback = false) {
    return (static_cast<std::uint64_t>(index) << 24) | (static_cast<std::uint64_t>(size) << 2) | (fallback ? 2u : 0u) |
           (bold ? 1u : 0u);
}

// Halves round away from zero, so 12.5 becomes 13; 0.3 rounds to 0 and is raised to 1, and 900 is
// cut to 512.
int PixelSize(float size) { return std::clamp(static_cast<int>(std::lround(size)), 1, TextShaper::kMaxPixelSize); }
}  // namespace

struct TextShaper::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    hb_buffer_t* buffer = nullptr;
    int size = 0;
    std::string file;
    bool bold = false;

    // Releases users before what they use: the HarfBuzz font holds a reference to the face, and
    // the face lives in the library. The null checks let a half-opened Face be destroyed when
    // opening fails midway.
    ~Face() {
        if (buffer) hb_buffer_destroy(buffer);
        if (font) hb_font_destroy(font);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

Result<std::unique_ptr<TextShaper>> TextShaper::Create() {
    std::unique_ptr<TextShaper> t(new TextShaper());
    // fontconfig only finds the files; its caches are let go once it has.
    FcInit();
    // The destructor runs on every return below, failures included.
    struct Done {
        ~Done() { FcFini(); }
    } done;
    auto open = [](const std::string& file, bool bold) -> Result<std::unique_ptr<Face>> {
        auto f = std::make_unique<Face>();
        f->file = file;
        f->bold = bold;
        if (FT_Init_FreeType(&f->library) != 0) return Fail("FreeType did not start");
        if (FT_New_Face(f->library, file.c_str(), 0, &f->face) != 0) return Fail("cannot read the font " + file);
        f->font = hb_ft_font_create_referenced(f->face);
        f->buffer = hb_buffer_create();
        return f;
    };
    for (bool bold : {false, true}) {
        const std::string reading = FindFont(bold ? "Andika:bold" : "Andika");
        const std::string other = FindFont(bold ? "DejaVu Sans:bold" : "DejaVu Sans");
        const std::string& first = reading.empty() ? other : reading;
        if (first.empty()) return Fail("neither the reading font (Andika) nor DejaVu Sans is installed");
        auto f = open(first, bold);
        if (!f) return f.failure();
        (bold ? t->bold_ : t->regular_) = std::move(*f);
        // Letters and signs the reading font lacks come from the fallback.
        if (!reading.empty() && !other.empty()) {
            auto g = open(other, bold);
            if (!g) return g.failure();
            (bold ? t->fallbackBold_ : t->fallbackRegular_) = std::move(*g);
        }
    }
    return t;
}

// Defined here because destroying the unique_ptr members needs the complete Face type.
TextShaper::~TextShaper() = default;

const std::string& TextShaper::fontFile(bool bold) const { return (bold ? bold_ : regular_)->file; }

TextShaper::Face& TextShaper::FaceFor(bool bold, bool fallback) {
    if (fallback && fallbackRegular_) return bold ? *fallbackBold_ : *fallbackRegular_;
    return bold ? *bold_ : *regular_;
}

// After shaping, codepoint holds a glyph index, and index 0 is the font's missing-glyph sign. The
// shaped line stays in this face's buffer until the next call for the same face.
int TextShaper::Missing(Face& f, std::string_view text, int px) {
    SetSize(f, px);
    hb_buffer_reset(f.buffer);
    hb_buffer_add_utf8(f.buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(f.buffer);
    hb_shape(f.font, f.buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(f.buffer, &count);
    int missing = 0;
    for (unsigned i = 0; i < count; ++i)
        if (info[i].codepoint == 0) ++missing;
    return missing;
}

// HarfBuzz keeps its own scale taken from the face, so it must be told of a change, or advances
// would still be those of the old size.
void TextShaper::SetSize(Face& f, int pixelSize) {
    if (f.size == pixelSize) return;
    FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixelSize));
    hb_ft_font_changed(f.font);
    f.size = pixelSize;
}

// The reference stays good until a later call empties the full cache, so don't hold it across
// other Shape calls.
const ShapedLine& TextShaper::Shape(std::string_view text, float size, bool bold) {
    const int px = PixelSize(size);
    std::string key;
    key.reserve(text.size() + 8);
    // The key uses the rounded size, so 15.8 and 16.2 share an entry: "Hi" in bold is "16b|Hi" for
    // both.
    key.append(std::to_string(px)).push_back(bold ? 'b' : 'r');
    key.push_back('|');
    key.append(text);
    if (auto it = lines_.find(key); it != lines_.end()) return it->second;
    if (lines_.size() >= kMaxCachedLines) lines_.clear();

    // The whole line in the fallback font when the reading font lacks letters it has.
    bool fallback = false;
    // The fallback is taken only if it covers the whole line. Otherwise the first face is kept,
    // and its own buffer still holds its shaping, untouched by the second attempt.
    if (Missing(FaceFor(bold), text, px) > 0 && fallbackRegular_ && Missing(FaceFor(bold, true), text, px) == 0)
        fallback = true;
    Face& f = FaceFor(bold, fallback);  // its buffer holds the line as that face shaped it
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(f.buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(f.buffer, &count);
    ShapedLine line;
    line.pixelSize = px;
    line.bold = bold;
    line.fallback = fallback;
    line.glyphs.reserve(count);
    float pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        // HarfBuzz positions here are in 1/64 pixel: an advance of 640 moves the pen 10 pixels.
        // Offsets shift only this glyph, not the pen.
        line.glyphs.push_back({info[i].codepoint, pen + static_cast<float>(pos[i].x_offset) / 64.0f,
                               static_cast<float>(pos[i].y_offset) / 64.0f});
        pen += static_cast<float>(pos[i].x_advance) / 64.0f;
    }
    line.width = pen;
    return lines_.emplace(std::move(key), std::move(line)).first->second;
}

const GlyphSlot* TextShaper::Glyph(std::uint32_t index, int pixelSize, bool bold, bool fallback) {
    // Slots point into the atlas, so they are worthless once its generation has moved on.
    if (atlasGeneration_ != atlas_.generation()) {
        glyphs_.clear();
        atlasGeneration_ = atlas_.generation();
    }
    const std::uint64_t key = GlyphKey(index, pixelSize, bold, fallback);
    // A zero width marks a glyph already tried without a usable bitmap; it yields null without
    // rasterising again.
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second.size.x > 0 ? &it->second : nullptr;
    Face& f = FaceFor(bold, fallback);
    SetSize(f, pixelSize);
    GlyphSlot slot;
    if (FT_Load_Glyph(f.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        const FT_GlyphSlot g = f.face->glyph;
        const FT_Bitmap& b = g->bitmap;
        if (b.width > 0 && b.rows > 0 && b.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const glm::ivec2 size(static_cast<int>(b.width), static_cast<int>(b.rows));
            auto at = atlas_.Place(size);
            if (!at) {
                // A full atlas starts over; what this frame already placed is drawn from the
                // new one when it is asked for again.
                atlas_.Reset();
                glyphs_.clear();
                atlasGeneration_ = atlas_.generation();
                at = atlas_.Place(size);
            }
            if (at) {
                atlas_.Write(*at, size, b.buffer, b.pitch);
                slot = {*at, size, {g->bitmap_left, g->bitmap_top}};
            }
        }
    }
    // Empty slots are stored too. The returned pointer survives later insertions but not a
    // clearing of the map.
    auto& stored = glyphs_[key] = slot;
    return stored.size.x > 0 ? &stored : nullptr;
}

// Both metrics come from the main face, even for lines shaped with the fallback, so line height
// depends only on size and weight.
float TextShaper::Ascender(int pixelSize, bool bold) {
    const std::uint64_t key = GlyphKey(0xFFFFFF, pixelSize, bold);
    auto it = metrics_.find(key);
    if (it == metrics_.end()) {
        Face& f = FaceFor(bold);
        SetSize(f, pixelSize);
        const FT_Size_Metrics& m = f.face->size->metrics;
        it = metrics_.emplace(key, glm::vec2(static_cast<float>(m.ascender) / 64.0f, static_cast<float>(m.height) / 64.0f)).first;
    }
    return it->second.x;
}

float TextShaper::LineHeight(int pixelSize, bool bold) {
    // Fills the cache entry first; without it, the lookup below would insert zeros for a new size.
    Ascender(pixelSize, bold);
    return metrics_[GlyphKey(0xFFFFFF, pixelSize, bold)].y;
}

glm::vec2 TextShaper::Measure(std::string_view text, float size, bool bold) {
    // Shaped at the whole pixel size and scaled back, so that layout in fractional units
    // agrees with what is drawn.
    const int px = PixelSize(size);
    // At size 13.4 the text is shaped at 13 and scaled by 13.4 / 13, so a shaped width of 130 is
    // reported as 134.
    const float k = size / static_cast<float>(px);
    return {Shape(text, size, bold).width * k, LineHeight(px, bold) * k};
}

}  // namespace engine::render
