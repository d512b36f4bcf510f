/*
 * Turns PNG and JPEG bytes into RGBA pixels held in memory and back again, and gives
 * bounds-checked access to those pixels. FromImage picks a decoder by the leading bytes; both
 * decoders check the size stated in the header before they allocate the pixel buffer. PNG goes
 * through libpng's simplified API, JPEG through helper functions whose state objects let libjpeg's
 * errors come back as a plain false. LoadImage and the pixel setters write into an existing
 * texture and raise version_ only when they have changed it.
 */
#include "engine/graphics/Texture.h"

#include <png.h>

#include <cstdio>  // libjpeg's header needs FILE
#include <csetjmp>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <string>

namespace engine::graphics {

namespace {

// A damaged header claiming a huge picture is refused instead of making the decoder allocate
// gigabytes; callers may ask for less than the largest accepted picture.
bool SizeAccepted(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels) {
    // The side checks come first and short-circuit, so the 64-bit product is formed only from
    // bounded sides and cannot wrap. The std::min means a caller can lower the pixel limit but not
    // raise it above kMaxPixels.
    return width >= 1 && height >= 1 && width <= static_cast<std::uint64_t>(Texture::kMaxDimension) &&
           height <= static_cast<std::uint64_t>(Texture::kMaxDimension) &&
           width * height <= std::min(maxPixels, Texture::kMaxPixels);
}

std::string TooLarge(const char* format, std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels) {
    return std::string(format) + " picture is too large (" + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, at most " + std::to_string(std::min(maxPixels, Texture::kMaxPixels)) + " are accepted)";
}

// --- JPEG ---------------------------------------------------------------------------------
// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// the setjmp of the call in progress. Everything that lives across the jump is kept in the
// state object (not in locals of the function that calls setjmp), so nothing is clobbered
// and nothing with a destructor is skipped.

struct JpegErrors {
    // Must stay the first member: libjpeg hands back only a pointer to the manager, and the
    // callbacks cast that same address to JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

void JpegFail(j_common_ptr info) {
    // Formats the message into the state object before jumping, because the caller reads it after
    // the libjpeg object has been destroyed.
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void JpegMessage(j_common_ptr info, int level) {
    // Warnings are not printed; a file that ends early is remembered as damaged.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegErrors*>(info->err)->truncated = true;
}

void InitErrors(JpegErrors& errors) {
    // jpeg_std_error fills in the whole handler table, so the two overrides have to come after it.
    // The message and the flag are cleared because the callbacks write them only when something
    // goes wrong.
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFail;
    errors.manager.emit_message = JpegMessage;
    errors.message[0] = '\0';
    errors.truncated = false;
}

struct JpegDecoder {
    jpeg_decompress_struct info;
    JpegErrors errors;
    std::vector<std::uint8_t> samples;  // CMYK only; other pictures decode straight into `pixels`
    std::vector<Color32> pixels;
    std::uint32_t width = 0, height = 0;
    int components = 0;
    bool cmyk = false;
    std::uint64_t maxPixels = Texture::kMaxPixels;
    // Set when this code turns the picture down itself; FromJpeg prefers it to libjpeg's own
    // message, which is still empty in the size case.
    std::string refusal;
};

bool DecodeJpeg(JpegDecoder& d, const std::uint8_t* bytes, std::size_t size) {
    // Zeroed so that jpeg_destroy_decompress is harmless even if jpeg_create_decompress fails
    // early: it then finds no memory manager and releases nothing.
    std::memset(&d.info, 0, sizeof d.info);
    InitErrors(d.errors);
    d.info.err = &d.errors.manager;
    // Armed before the first libjpeg call that can fail. An error in any later call lands here
    // with a nonzero value, and this branch releases what libjpeg had allocated.
    if (setjmp(d.errors.jump)) {
        jpeg_destroy_decompress(&d.info);
        return false;
    }
    jpeg_create_decompress(&d.info);
    jpeg_mem_src(&d.info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&d.info, TRUE);
    if (!SizeAccepted(d.info.image_width, d.info.image_height, d.maxPixels)) {
        d.refusal = TooLarge("JPEG", d.info.image_width, d.info.image_height, d.maxPixels);
        jpeg_destroy_decompress(&d.info);
        return false;
    }
    // libjpeg can turn YCCK into CMYK but neither of them into RGB, so these pictures are read as
    // CMYK and FromJpeg does the last step. The others come out as RGBA with alpha 255, matching
    // Color32 byte for byte.
    d.cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = d.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&d.info);
    // The output size and component count are read after jpeg_start_decompress, which settles them
    // for the chosen colour space; the buffers below are sized from them.
    d.width = d.info.output_width;
    d.height = d.info.output_height;
    d.components = d.info.output_components;
    static_assert(sizeof(Color32) == 4);
    std::uint8_t* out = nullptr;
    if (d.cmyk) {
        d.samples.resize(std::size_t{d.width} * d.height * static_cast<std::size_t>(d.components));
        out = d.samples.data();
    } else {
        d.pixels.resize(std::size_t{d.width} * d.height);
        out = reinterpret_cast<std::uint8_t*>(d.pixels.data());
    }
    const std::size_t stride = std::size_t{d.width} * static_cast<std::size_t>(d.components);
    while (d.info.output_scanline < d.info.output_height) {
        // Several rows a call, as many as the decoder hands out at once.
        JSAMPROW rows[16];
        // The decoder may return fewer rows than asked for, so the position is read afresh on each
        // pass. With 40 rows and 32 done, count is min(16, 8) = 8 and rows[0] points 32 strides
        // into the buffer.
        const JDIMENSION first = d.info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(16, d.info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = out + std::size_t{first + i} * stride;
        jpeg_read_scanlines(&d.info, rows, count);
    }
    jpeg_finish_decompress(&d.info);
    jpeg_destroy_decompress(&d.info);
    // Checked last, since the warning can come from any of the reads above. libjpeg carries on
    // after an early end and fills in the missing part, so without this flag a cut-off file would
    // pass as a whole picture.
    if (d.errors.truncated) {
        d.refusal = "JPEG data ends early";
        return false;
    }
    return true;
}

struct JpegEncoder {
    jpeg_compress_struct info;
    JpegErrors errors;
    // Starts null so that jpeg_mem_dest allocates the buffer itself. EncodeToJpg copies the bytes
    // out and frees it.
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
};

bool EncodeJpeg(JpegEncoder& e, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, int quality) {
    std::memset(&e.info, 0, sizeof e.info);
    InitErrors(e.errors);
    e.info.err = &e.errors.manager;
    if (setjmp(e.errors.jump)) {
        jpeg_destroy_compress(&e.info);
        return false;
    }
    jpeg_create_compress(&e.info);
    jpeg_mem_dest(&e.info, &e.output, &e.outputSize);
    e.info.image_width = width;
    e.info.image_height = height;
    e.info.input_components = 4;
    // The input is Color32 memory taken as it is, 4 bytes a pixel; JPEG has no alpha, so that
    // channel is ignored. The colour space must be set before jpeg_set_defaults, which derives the
    // file's colour space from it.
    e.info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&e.info);
    jpeg_set_quality(&e.info, quality, TRUE);
    jpeg_start_compress(&e.info, TRUE);
    while (e.info.next_scanline < e.info.image_height) {
        // libjpeg takes non-const rows but only reads them when compressing.
        JSAMPROW row = const_cast<JSAMPROW>(rgba + std::size_t{e.info.next_scanline} * width * 4);
        jpeg_write_scanlines(&e.info, &row, 1);
    }
    // Flushes the last bytes and stores the final outputSize, so the size is meaningful only after
    // this call.
    jpeg_finish_compress(&e.info);
    jpeg_destroy_compress(&e.info);
    return true;
}

}  // namespace

ImageFormat DetectImageFormat(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Each length test guards the byte reads after it, so empty or very short input ends up as
    // Unknown.
    if (bytes.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), bytes.begin())) return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

// Out-of-range sizes are clamped, not refused: 0 x 5 becomes 1 x 5 with five pixels. New pixels
// are transparent black, the default Color32.
Texture::Texture(std::int32_t width, std::int32_t height)
    : width_(std::clamp(width, 1, kMaxDimension)), height_(std::clamp(height, 1, kMaxDimension)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

Result<std::shared_ptr<Texture>> Texture::FromPng(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels) {
    if (bytes.empty()) return Fail("PNG data is empty");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::string why = std::string("PNG data is damaged: ") + image.message;
        png_image_free(&image);
        return Fail(why);
    }
    // Only the header has been read so far. Refusing here still needs png_image_free, because the
    // begin call keeps its read state in image.
    if (!SizeAccepted(image.width, image.height, maxPixels)) {
        png_image_free(&image);
        return Fail(TooLarge("PNG", image.width, image.height, maxPixels));
    }
    // Set after the begin call, which stores the file's own format here. Asking for RGBA makes
    // libpng convert grey, palette and 16-bit pictures to four 8-bit channels.
    image.format = PNG_FORMAT_RGBA;
    std::shared_ptr<Texture> texture(new Texture());
    texture->width_ = static_cast<std::int32_t>(image.width);
    texture->height_ = static_cast<std::int32_t>(image.height);
    texture->pixels_.resize(std::size_t{image.width} * image.height);
    static_assert(sizeof(Color32) == 4);
    // A row stride of 0 means tightly packed rows, which is how pixels_ is laid out. No background
    // colour is needed because alpha is kept.
    if (!png_image_finish_read(&image, nullptr, texture->pixels_.data(), 0, nullptr)) {
        std::string why = std::string("PNG data is damaged: ") + image.message;
        png_image_free(&image);
        return Fail(why);
    }
    png_image_free(&image);
    return texture;
}

Result<std::shared_ptr<Texture>> Texture::FromJpeg(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels) {
    if (bytes.empty()) return Fail("JPEG data is empty");
    auto decoder = std::make_unique<JpegDecoder>();
    decoder->maxPixels = maxPixels;
    if (!DecodeJpeg(*decoder, bytes.data(), bytes.size())) {
        if (!decoder->refusal.empty()) return Fail(decoder->refusal);
        return Fail(std::string("JPEG data is damaged: ") + decoder->errors.message);
    }
    std::shared_ptr<Texture> texture(new Texture());
    texture->width_ = static_cast<std::int32_t>(decoder->width);
    texture->height_ = static_cast<std::int32_t>(decoder->height);
    if (!decoder->cmyk) {
        texture->pixels_ = std::move(decoder->pixels);
        return texture;
    }
    texture->pixels_.resize(std::size_t{decoder->width} * decoder->height);
    const std::uint8_t* s = decoder->samples.data();
    for (Color32& pixel : texture->pixels_) {
        // Adobe writes CMYK JPEGs inverted (255 = no ink), which is what nearly all such files
        // are; each channel is then the product of its ink and the black ink.
        auto channel = [&](std::uint8_t ink) { return static_cast<std::uint8_t>((ink * s[3] + 127) / 255); };
        // s[3] is the inverted black, so 255 leaves the ink as it is and 0 gives black. Adding 127
        // rounds to nearest: 200 and 150 give 30127 / 255 = 118, where plain division would give
        // 117.
        pixel = {channel(s[0]), channel(s[1]), channel(s[2]), 255};
        s += decoder->components;
    }
    return texture;
}

Result<std::shared_ptr<Texture>> Texture::FromImage(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels) {
    switch (DetectImageFormat(bytes)) {
        case ImageFormat::Png: return FromPng(bytes, maxPixels);
        case ImageFormat::Jpeg: return FromJpeg(bytes, maxPixels);
        case ImageFormat::Unknown: break;
    }
    return Fail("not a PNG or JPEG picture");
}

Status Texture::LoadImage(std::span<const std::uint8_t> bytes) {
    // Decodes into a separate texture first, so a failure returns with this one's size, pixels and
    // version untouched.
    auto loaded = FromImage(bytes);
    if (!loaded) return loaded.failure();
    width_ = (*loaded)->width_;
    height_ = (*loaded)->height_;
    pixels_ = std::move((*loaded)->pixels_);
    ++version_;
    return Ok();
}

Result<std::vector<std::uint8_t>> Texture::EncodeToPng() const {
    if (!readable_) return Fail("texture is not readable");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This first pass only measures the encoded size, so the buffer can be allocated in one go;
    // the second pass writes into it.
    if (!png_image_write_get_memory_size(image, size, 0, pixels_.data(), 0, nullptr)) {
        std::string why = std::string("PNG encoding failed: ") + image.message;
        png_image_free(&image);
        return Fail(why);
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels_.data(), 0, nullptr)) {
        std::string why = std::string("PNG encoding failed: ") + image.message;
        png_image_free(&image);
        return Fail(why);
    }
    png_image_free(&image);
    // The write call sets size to the number of bytes it really wrote, so the buffer is cut to
    // that.
    bytes.resize(size);
    return bytes;
}

Result<std::vector<std::uint8_t>> Texture::EncodeToJpg(int quality) const {
    if (!readable_) return Fail("texture is not readable");
    auto encoder = std::make_unique<JpegEncoder>();
    bool ok = EncodeJpeg(*encoder, reinterpret_cast<const std::uint8_t*>(pixels_.data()), static_cast<std::uint32_t>(width_),
                         static_cast<std::uint32_t>(height_), std::clamp(quality, 1, 100));
    std::vector<std::uint8_t> bytes;
    if (ok) bytes.assign(encoder->output, encoder->output + encoder->outputSize);
    // The memory destination allocates with malloc, also when encoding stops half-way.
    std::free(encoder->output);
    if (!ok) return Fail(std::string("JPEG encoding failed: ") + encoder->errors.message);
    return bytes;
}

Color32 Texture::GetPixel(std::int32_t x, std::int32_t y) const {
    // Outside the picture the result is transparent black, so neighbour lookups at the edges need
    // no check of their own. Inside, rows follow one another: in a texture 4 wide, (1, 2) is index
    // 2 * 4 + 1 = 9.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Texture::SetPixel(std::int32_t x, std::int32_t y, Color32 color) {
    // A write outside the picture is ignored and leaves version_ alone.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = color;
    ++version_;
}

bool Texture::SetPixels(std::span<const Color32> pixels) {
    // The span must cover the whole picture, row after row; any other length changes nothing and
    // returns false.
    if (pixels.size() != pixels_.size()) return false;
    std::copy(pixels.begin(), pixels.end(), pixels_.begin());
    ++version_;
    return true;
}

void Texture::Fill(Color32 color) {
    std::fill(pixels_.begin(), pixels_.end(), color);
    ++version_;
}

}  // namespace engine::graphics
