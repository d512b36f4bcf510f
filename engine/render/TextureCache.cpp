/*
 * Keeps GL copies of engine textures in step with their pixels. Resolve finds or creates a
 * picture's entry and calls Upload only when something differs, while Changed merely marks an
 * entry, so the cost falls on the next Resolve. EndFrame advances the frame counter that Resolve
 * stamps into entries and deletes those past use.
 */
#include "engine/render/TextureCache.h"

#include <epoxy/gl.h>

namespace engine::render {

namespace {
// Textures that count their changes are re-uploaded when the count moves; until then a
// change in place is announced through TextureCache::Changed.
template <class T>
std::uint64_t VersionOf(const T& t) {
    if constexpr (requires { t.version(); }) return static_cast<std::uint64_t>(t.version());
    else return 0;
}
}  // namespace

TextureCache::~TextureCache() {
    for (auto& [key, e] : entries_) glDeleteTextures(1, &e.name);
}

void TextureCache::Upload(Entry& e, const graphics::Texture& t) {
    if (e.name == 0) glGenTextures(1, &e.name);
    glBindTexture(GL_TEXTURE_2D, e.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Storage is allocated only when the size moves; otherwise the pixels are overwritten in
    // place. Filters are set with it because the default minifying filter needs mipmaps, and only
    // level 0 exists here.
    if (e.width != t.width() || e.height != t.height()) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.Pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width(), t.height(), GL_RGBA, GL_UNSIGNED_BYTE, t.Pixels().data());
    }
    e.width = t.width();
    e.height = t.height();
    e.version = VersionOf(t);
    e.stale = false;
    ++uploads_;
}

unsigned TextureCache::Resolve(const std::shared_ptr<const graphics::Texture>& texture) {
    if (!texture) return 0;
    auto [it, added] = entries_.try_emplace(texture.get());
    Entry& e = it->second;
    // A picture freed and another made at the same address is a different picture.
    const bool replaced = !added && e.owner.expired();
    if (added || replaced || e.stale || e.version != VersionOf(*texture) || e.width != texture->width() ||
        e.height != texture->height()) {
        // The GL name is reused for the new picture, but zero sizes make Upload allocate storage
        // again even if the dimensions match.
        if (replaced) e.width = e.height = 0;
        e.owner = texture;
        Upload(e, *texture);
    }
    e.lastUsed = frame_;
    return e.name;
}

void TextureCache::Changed(const graphics::Texture& texture) {
    if (auto it = entries_.find(&texture); it != entries_.end()) it->second.stale = true;
}

void TextureCache::EndFrame(std::uint64_t idleFrames) {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // The counter has already moved: with idleFrames 600, a picture last used in frame 10 goes
        // when frame_ reaches 611. With 0, even one drawn this frame goes.
        if (it->second.owner.expired() || frame_ - it->second.lastUsed > idleFrames) {
            glDeleteTextures(1, &it->second.name);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::render
