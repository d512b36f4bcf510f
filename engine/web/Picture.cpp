/*
 * Turns a picture's received bytes into a texture, leaving either the texture or an error text in
 * the same record, which also carries the pixel limit.
 */
#include "engine/graphics/Texture.h"
#include "engine/web/RequestState.h"

namespace engine::web {

void DecodePicture(PictureDecode& decode) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(decode.bytes.data()),
                                              decode.bytes.size());
    auto texture = graphics::Texture::FromImage(bytes, decode.maxPixels);
    if (texture) {
        decode.texture = std::move(*texture);
    } else {
        decode.error = "Could not read the picture: " + texture.error();
    }
}

}  // namespace engine::web
