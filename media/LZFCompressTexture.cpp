// LZFCompressTexture (no underscore): the state action that encodes a picture and writes it
// compressed as Base64. The compressor is LZF_CompressTexture (with the underscore), in
// LZF_CompressTexture.cpp.
#include "media/LZFCompressTexture.h"

#include <cstdlib>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/data/Base64.h"
#include "engine/data/Numbers.h"
#include "engine/fsm/ActionRegistry.h"
#include "engine/graphics/Texture.h"
#include "media/LZF_CompressTexture.h"

namespace {

constexpr const char* kEmptyInput =
    "<b>[LZFCompressionTexture]</b><color=#FF9900ff> Empty Input - Please review!</color>";
constexpr const char* kStringSize = "<b>[LZFCompressionTexture]</b><color=#5E9DC8ff> String Size: </color>";
constexpr const char* kFailed = "<b>[LZFCompressionTexture]</b><color=#FF0000ff> Cannot encode the picture: </color>";

}  // namespace

LZFCompressTexture::LZFCompressTexture() {
    Bind("textureInput", textureInput);
    Bind("imageType", imageType, {{"Jpg", ImageType::Jpg}, {"Png", ImageType::Png}});
    Bind("jpgQuality", jpgQuality);
    Bind("sizeDebug", sizeDebug);
    Bind("stringOutput", stringOutput);
}

void LZFCompressTexture::Reset() {
    textureInput = engine::fsm::TextureVar::None();
    imageType = ImageType::Jpg;
    jpgQuality = engine::fsm::Int(75);
    sizeDebug = engine::fsm::Bool(false);
    stringOutput = engine::fsm::Text::None();
}

void LZFCompressTexture::OnEnter() {
    const engine::SceneObject* owner = Owner().Get();
    const engine::fsm::TexturePtr texture = textureInput.IsNone() ? nullptr : textureInput.Value();
    if (!texture) {
        engine::Log::Warning(kEmptyInput, owner);
        Finish();
        return;
    }

    // A picture whose pixels may not be read cannot be encoded; that is reported rather than
    // passed on as an empty or stale text.
    engine::Result<std::vector<uint8_t>> encoded =
        !texture->readable() ? engine::Result<std::vector<uint8_t>>(engine::Fail("the texture is not readable"))
        : imageType == ImageType::Png ? texture->EncodeToPng()
                                      : texture->EncodeToJpg(jpgQuality.Value());
    if (!encoded) {
        engine::Log::Error(std::string(kFailed) + encoded.error(), owner);
        Finish();
        return;
    }
    std::vector<uint8_t>& kept = imageType == ImageType::Png ? pngByte : jpgByte;
    kept = std::move(encoded).value();

    // Into the action's own buffer, whose storage stays for the next picture.
    LZF_CompressTexture::Compress(kept, compressed);
    std::string text = engine::data::Base64Encode(compressed);
    compressed.clear();
    const auto length = static_cast<int64_t>(text.size());
    stringOutput.Set(std::move(text));

    if (sizeDebug.Value()) engine::Log::Info(std::string(kStringSize) + BytesToString(length), owner);
    Finish();
}

std::string LZFCompressTexture::BytesToString(int64_t count) {
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    if (count == 0) return "0B";
    // In unsigned arithmetic the magnitude of the most negative count exists too.
    const uint64_t magnitude = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);

    // The unit is found with integers, so exact powers of 1024 land on the larger unit.
    int index = 0;
    uint64_t divisor = 1;
    while (index + 1 < static_cast<int>(std::size(units)) && magnitude / divisor >= 1024) {
        divisor *= 1024;
        ++index;
    }

    // Tenths of the unit, rounded half to even, also in integers: whole * 10 + fraction * 10
    // never overflows, since the fraction is below the divisor (at most 2^60).
    const uint64_t whole = magnitude / divisor;
    const uint64_t fractionTimesTen = (magnitude % divisor) * 10;
    uint64_t tenths = whole * 10 + fractionTimesTen / divisor;
    const uint64_t rest = fractionTimesTen % divisor;
    if (rest * 2 > divisor || (rest * 2 == divisor && tenths % 2 == 1)) ++tenths;

    const double value = static_cast<double>(tenths) / 10.0;
    return engine::data::DoubleToText(count < 0 ? -value : value) + units[index];
}

void RegisterMediaActions() { ENGINE_FSM_ACTION(LZFCompressTexture); }
