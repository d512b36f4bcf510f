/*
 * Loads a sprite by reading a whole file into memory, decoding it through Texture and wrapping the
 * result; a failure to open or decode is returned before any sprite is created.
 */
#include "engine/graphics/Sprite.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace engine::graphics {

Result<std::shared_ptr<Sprite>> Sprite::FromImageFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail("cannot open " + file.string());
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto texture = Texture::FromImage(bytes);
    if (!texture) return texture.failure();
    auto sprite = Create(std::move(*texture));
    sprite->name = file.stem().string();
    return sprite;
}

}  // namespace engine::graphics
