// LZFCompressTexture (no underscore): the state action. The compressor it calls is the static
// class LZF_CompressTexture (with the underscore), in LZF_CompressTexture.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fsm/Action.h"
#include "media/ImageType.h"

// Turns the picture of a texture variable into compact text: encoded as JPEG or PNG, the
// bytes LZF-compressed, the result written as Base64 into a text variable. All of it happens
// on entering the state; the action then finishes.
class LZFCompressTexture : public engine::fsm::Action {
public:
    engine::fsm::TextureVar textureInput;
    ImageType imageType = ImageType::Jpg;
    engine::fsm::Int jpgQuality;
    engine::fsm::Bool sizeDebug;
    engine::fsm::Text stringOutput;

    // The last encoded picture of each kind, kept on the action.
    std::vector<uint8_t> jpgByte;
    std::vector<uint8_t> pngByte;
    // The compressed bytes while the state is entered; empty otherwise.
    std::vector<uint8_t> compressed;

    LZFCompressTexture();

    void Reset() override;
    void OnEnter() override;

    // A size for people: 1536 → "1.5KB", 1000 → "1000B", 0 → "0B" (factor 1024, one decimal).
    static std::string BytesToString(int64_t count);
};

// Makes the media state actions known to graph files by name.
void RegisterMediaActions();
