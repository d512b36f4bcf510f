#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/graphics/Texture.h"

namespace engine::render {

// GL copies of engine textures, keyed by the texture's identity (and its version, where the
// texture counts its changes). A picture is uploaded the first time it is drawn and again
// only when it changed; copies of pictures that are gone, or not drawn for a while, are freed.
// Lives with one GL context, which must be current when it is used.
class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The GL texture for the picture, uploaded now if it has no current copy.
    unsigned Resolve(const std::shared_ptr<const graphics::Texture>& texture);
    // The picture's pixels were changed in place: its next use uploads it again.
    void Changed(const graphics::Texture& texture);
    // After a frame: frees copies of pictures that are gone or unused for `idleFrames`.
    void EndFrame(std::uint64_t idleFrames = 600);

    std::size_t size() const { return entries_.size(); }
    std::uint64_t uploads() const { return uploads_; }

private:
    struct Entry {
        std::weak_ptr<const graphics::Texture> owner;
        unsigned name = 0;
        std::int32_t width = 0, height = 0;
        std::uint64_t version = 0;
        bool stale = false;
        std::uint64_t lastUsed = 0;
    };
    void Upload(Entry& e, const graphics::Texture& t);

    std::unordered_map<const graphics::Texture*, Entry> entries_;
    std::uint64_t frame_ = 0;
    std::uint64_t uploads_ = 0;
};

}  // namespace engine::render
