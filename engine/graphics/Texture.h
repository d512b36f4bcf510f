#pragma once
// A picture in memory: RGBA, one byte per channel, rows from the top of the picture down.
// Textures are shared by the objects that show them, as std::shared_ptr<Texture>.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Result.h"
#include "engine/graphics/Color.h"

namespace engine::graphics {

enum class ImageFormat { Unknown, Png, Jpeg };

// The format the bytes announce by their signature.
ImageFormat DetectImageFormat(std::span<const std::uint8_t> bytes);

class Texture {
public:
    // Largest accepted width or height of a decoded picture; a header claiming more is
    // treated as damaged rather than allocated.
    static constexpr std::int32_t kMaxDimension = 16384;
    // Largest accepted picture, in pixels, unless a caller asks for less.
    static constexpr std::uint64_t kMaxPixels = std::uint64_t{8192} * 8192;

    // A transparent black picture; sizes below 1 become 1, above kMaxDimension are clamped.
    Texture(std::int32_t width, std::int32_t height);

    // A picture whose header claims more than `maxPixels` pixels is refused from the header,
    // before anything is allocated or decoded: a small file can claim a huge picture.
    static Result<std::shared_ptr<Texture>> FromPng(std::span<const std::uint8_t> bytes,
                                                    std::uint64_t maxPixels = kMaxPixels);
    static Result<std::shared_ptr<Texture>> FromJpeg(std::span<const std::uint8_t> bytes,
                                                     std::uint64_t maxPixels = kMaxPixels);
    // PNG or JPEG, chosen by the signature of the bytes.
    static Result<std::shared_ptr<Texture>> FromImage(std::span<const std::uint8_t> bytes,
                                                      std::uint64_t maxPixels = kMaxPixels);

    // Replaces size and pixels with the decoded picture; on failure the texture is unchanged.
    Status LoadImage(std::span<const std::uint8_t> bytes);

    Result<std::vector<std::uint8_t>> EncodeToPng() const;
    // Quality outside 1..100 is clamped into it. JPEG has no alpha: pixels are written opaque.
    Result<std::vector<std::uint8_t>> EncodeToJpg(int quality = 75) const;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    // Whether code may read the pixels (for encoding, for instance); pictures made here are.
    bool readable() const { return readable_; }
    void SetReadable(bool readable) { readable_ = readable; }

    // (0, 0) is the top-left pixel. Reading outside the picture gives transparent black;
    // writing outside it changes nothing.
    Color32 GetPixel(std::int32_t x, std::int32_t y) const;
    void SetPixel(std::int32_t x, std::int32_t y, Color32 color);
    void SetPixel(std::int32_t x, std::int32_t y, const Color& color) { SetPixel(x, y, color.ToColor32()); }

    // Row by row from the top, width × height entries.
    std::span<const Color32> Pixels() const { return pixels_; }
    std::span<Color32> Pixels() { return pixels_; }
    // False, and no change, when the count is not width × height.
    bool SetPixels(std::span<const Color32> pixels);
    // Fills the whole picture with one colour.
    void Fill(Color32 color);

    // Counts the changes to the pixels made through this class, so a copy kept elsewhere (a
    // GPU's) can tell it is stale. Code that writes through Pixels() calls MarkChanged().
    std::uint64_t version() const { return version_; }
    void MarkChanged() { ++version_; }

private:
    Texture() = default;

    std::int32_t width_ = 1;
    std::int32_t height_ = 1;
    bool readable_ = true;
    std::uint64_t version_ = 0;
    std::vector<Color32> pixels_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine::graphics
