/*
 * Takes generated pictures through the PNG and JPEG encoders and decoders and checks what must
 * survive, what may differ and which input is refused. Gradient supplies the pictures, and
 * LargestChannelError measures the loss where JPEG rules out an exact comparison. Damaged input is
 * made from valid files by cutting them, flipping bytes or rewriting header fields, with Crc32 and
 * PutBigEndian keeping a changed PNG header consistent. Smaller tests cover pixel access, sprites
 * and colour conversion.
 */
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace engine::graphics {
namespace {

// A picture with smooth gradients (JPEG keeps those close) and a varying alpha.
std::shared_ptr<Texture> Gradient(int width, int height) {
    // Both sides must be at least 2, because the colour steps divide by width - 1 and height - 1.
    // With a width of 5, red runs 0, 63, 127, 191, 255 from left to right; green does the same
    // downwards, and alpha grows along the diagonal.
    auto texture = std::make_shared<Texture>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texture->SetPixel(x, y, Color32{static_cast<std::uint8_t>(x * 255 / (width - 1)),
                                            static_cast<std::uint8_t>(y * 255 / (height - 1)), 128,
                                            static_cast<std::uint8_t>((x + y) % 256)});
    return texture;
}

// Returns the largest difference in red, green or blue at any pixel of a. Alpha is left out
// because JPEG does not store it. The byte channels widen to int before the subtraction, so a
// negative difference is kept for abs.
int LargestChannelError(const Texture& a, const Texture& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    return worst;
}

// PNG is lossless, so the comparison is exact. The odd, unequal sides 37 and 21 would reveal
// swapped dimensions or rows assumed to be padded.
TEST(Texture, PngRoundTripKeepsEveryPixelAndAlpha) {
    auto original = Gradient(37, 21);
    auto png = original->EncodeToPng();
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(DetectImageFormat(*png), ImageFormat::Png);
    auto decoded = Texture::FromPng(*png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ((*decoded)->width(), 37);
    EXPECT_EQ((*decoded)->height(), 21);
    EXPECT_TRUE((*decoded)->readable());
    EXPECT_TRUE(std::equal(original->Pixels().begin(), original->Pixels().end(), (*decoded)->Pixels().begin()));
    EXPECT_EQ((*decoded)->GetPixel(0, 0), (Color32{0, 0, 128, 0}));  // top-left stays top-left
}

TEST(Texture, JpegRoundTripIsCloseAndOpaqueAndQualityMatters) {
    auto original = Gradient(64, 48);
    auto low = original->EncodeToJpg(1);
    auto high = original->EncodeToJpg(100);
    ASSERT_TRUE(low && high);
    // Size stands in for quality here: a low quality setting discards more detail and gives a
    // shorter file for the same picture.
    EXPECT_LT(low->size(), high->size());
    EXPECT_EQ(original->EncodeToJpg(-20)->size(), low->size());   // clamped to 1
    EXPECT_EQ(original->EncodeToJpg(500)->size(), high->size());  // clamped to 100

    auto decoded = Texture::FromJpeg(*high);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ((*decoded)->width(), 64);
    EXPECT_EQ((*decoded)->height(), 48);
    // Compression and the conversion between colour spaces shift values slightly even at quality
    // 100, hence a tolerance of 8 levels out of 255.
    EXPECT_LE(LargestChannelError(*original, **decoded), 8);
    // The source has varying alpha, so 255 everywhere shows that the decoder fills it in.
    for (Color32 p : (*decoded)->Pixels()) ASSERT_EQ(p.a, 255);
}

TEST(Texture, LoadImageDetectsTheFormatAndKeepsTheTextureOnFailure) {
    auto source = Gradient(5, 4);
    Texture target(1, 1);
    // The texture takes on the size of the loaded picture, here going from 1 x 1 to 5 x 4. After
    // JPEG only the width is compared, as the pixels are not exact; after PNG the corner pixel
    // must match.
    ASSERT_TRUE(target.LoadImage(*source->EncodeToJpg()));
    EXPECT_EQ(target.width(), 5);
    ASSERT_TRUE(target.LoadImage(*source->EncodeToPng()));
    EXPECT_EQ(target.GetPixel(4, 3), source->GetPixel(4, 3));

    // Just the signature of a GIF, a format that is not accepted. The failed load must leave both
    // size and pixels of the previous picture in place.
    const std::uint8_t junk[] = {'G', 'I', 'F', '8', '9', 'a'};
    auto status = target.LoadImage(junk);
    EXPECT_FALSE(status);
    EXPECT_EQ(target.width(), 5);
    EXPECT_EQ(target.GetPixel(4, 3), source->GetPixel(4, 3));
}

TEST(Texture, ASpriteFromAPictureFileIsNamedAfterItAndOtherFilesFail) {
    const std::filesystem::path folder = ::testing::TempDir();
    const auto png = *Gradient(5, 4)->EncodeToPng();
    // The temporary stream is flushed and closed at the end of this statement, before the sprite
    // is read from the same path.
    std::ofstream(folder / "duck.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                               static_cast<std::streamsize>(png.size()));
    auto sprite = Sprite::FromImageFile(folder / "duck.png");
    ASSERT_TRUE(sprite) << sprite.error();
    EXPECT_EQ((*sprite)->name, "duck");
    EXPECT_EQ((*sprite)->rect(), (Rect{0, 0, 5, 4}));

    // The extension promises a PNG, but the content decides.
    std::ofstream(folder / "notes.png") << "not a picture";
    EXPECT_FALSE(Sprite::FromImageFile(folder / "notes.png"));
    auto missing = Sprite::FromImageFile(folder / "no such picture.png");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("no such picture.png"), std::string::npos) << missing.error();
}

// Broken input has to come back as an error with a message, whatever stage of decoding it reaches.
TEST(Texture, DamagedBytesFailCleanly) {
    auto source = Gradient(40, 30);
    std::vector<std::uint8_t> png = *source->EncodeToPng();
    std::vector<std::uint8_t> jpg = *source->EncodeToJpg(90);

    auto truncated = [](std::vector<std::uint8_t> bytes, std::size_t keep) {
        // The minimum keeps resize from lengthening the data, which would pad it with zeros
        // instead of cutting it.
        bytes.resize(std::min(keep, bytes.size()));
        return bytes;
    };
    auto flipped = [](std::vector<std::uint8_t> bytes, std::size_t at) {
        // XOR with a value other than zero changes the byte whatever it was; at must lie within
        // the data.
        bytes[at] ^= 0x5A;
        return bytes;
    };
    // The cuts stop the decoders at different depths. Eight bytes are the bare PNG signature; 40
    // bytes hold the signature and the complete 25-byte header chunk, 33 in all, plus the start of
    // the next chunk. The short JPEG beginning with 0xFF 0xD8 breaks off inside its first segment.
    const std::vector<std::uint8_t> cases[] = {
        {},
        truncated(png, 8),
        truncated(png, 40),
        truncated(png, png.size() / 2),
        flipped(png, 20),               // header checksum no longer matches
        flipped(png, png.size() / 2),   // image data damaged
        truncated(jpg, 3),
        truncated(jpg, 100),
        truncated(jpg, jpg.size() / 2),
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'},
        {'h', 'e', 'l', 'l', 'o'},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto texture = Texture::FromImage(cases[i]);
        EXPECT_FALSE(texture);
        EXPECT_FALSE(texture.error().empty());
    }
    // These functions do not detect the format: intact data of the other kind is refused.
    EXPECT_FALSE(Texture::FromPng(jpg));
    EXPECT_FALSE(Texture::FromJpeg(png));
}

// Computes the CRC-32 that PNG stores after each chunk, bit by bit and without a table, which is
// fast enough for a few header bytes.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The bracket turns the lowest bit into a mask: 1 gives all ones and applies the
        // polynomial, 0 gives zero and leaves just the shift.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites width bytes from at on, highest byte first, and needs them to exist already. For
// example, 100000 in four bytes becomes 00 01 86 A0, and 60000 in two becomes EA 60.
void PutBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

TEST(Texture, HeadersClaimingHugePicturesAreRefusedBeforeDecoding) {
    auto source = Gradient(8, 8);
    // PNG: a well-formed header (checksum fixed up) claiming 100000 x 100000 pixels.
    std::vector<std::uint8_t> png = *source->EncodeToPng();
    // The signature takes 8 bytes and the chunk's length and type 4 each, so the picture's width
    // starts at 16 and its height at 20.
    PutBigEndian(png, 16, 100000, 4);
    PutBigEndian(png, 20, 100000, 4);
    // Must follow both size changes. The checksum covers the chunk's type and its 13 data bytes,
    // 17 bytes from offset 12, and is stored right behind them at 29. Without it the file would be
    // refused as damaged and the size limit never tested.
    PutBigEndian(png, 29, Crc32(png.data() + 12, 17), 4);
    // JPEG: the frame header claims 60000 x 60000 pixels.
    std::vector<std::uint8_t> jpg = *source->EncodeToJpg();
    for (std::size_t i = 0; i + 9 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            PutBigEndian(jpg, i + 5, 60000, 2);
            PutBigEndian(jpg, i + 7, 60000, 2);
            break;
        }
    for (const auto& bytes : {png, jpg}) {
        auto texture = Texture::FromImage(bytes);
        ASSERT_FALSE(texture);
        // The wording matters: it shows that the claimed size was the reason, not missing image
        // data.
        EXPECT_NE(texture.error().find("too large"), std::string::npos) << texture.error();
    }
}

TEST(Texture, PixelAccessOutsideThePictureIsHarmless) {
    Texture texture(2, 2);
    // Writing outside the 2 x 2 picture does nothing, and reading outside gives a default colour.
    texture.SetPixel(5, -1, Color32{1, 2, 3, 4});
    EXPECT_EQ(texture.GetPixel(-1, 0), Color32{});
    texture.SetPixel(1, 1, Color(1, 0.5f, 0, 1));
    // 0.5 times 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(texture.GetPixel(1, 1), (Color32{255, 128, 0, 255}));
    // Three colours do not fill four pixels; the count has to match.
    EXPECT_FALSE(texture.SetPixels(std::vector<Color32>(3)));
    // Sides below 1 are raised to 1, so a texture has at least one pixel.
    EXPECT_EQ(Texture(0, -4).width(), 1);
}

TEST(Texture, UnreadableTexturesAreNotEncoded) {
    Texture texture(2, 2);
    texture.SetReadable(false);
    EXPECT_FALSE(texture.EncodeToPng());
    EXPECT_FALSE(texture.EncodeToJpg());
}

TEST(Sprite, CoversTheWholeTextureWithACentredPivotByDefault) {
    auto texture = std::make_shared<Texture>(30, 20);
    auto sprite = Sprite::Create(texture);
    EXPECT_EQ(sprite->texture(), texture);
    EXPECT_EQ(sprite->rect(), (Rect{0, 0, 30, 20}));
    EXPECT_EQ(sprite->pivot(), (Pivot{0.5f, 0.5f}));
}

TEST(Color, ConvertsBetweenFloatAndByteChannels) {
    // Channels are clamped to the range 0 to 1 before scaling, and NaN, which no ordinary
    // comparison would catch, becomes 0.
    EXPECT_EQ(Color(2.0f, -1.0f, 0.5f, NAN).ToColor32(), (Color32{255, 0, 128, 0}));
    Color c(Color32{255, 0, 51, 255});
    // 51 / 255 is 0.2.
    EXPECT_FLOAT_EQ(c.b, 0.2f);
    // The blend factor is clamped as well: 2 acts like 1 and does not overshoot white.
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 2.0f), Color::White());
}

}  // namespace
}  // namespace engine::graphics
