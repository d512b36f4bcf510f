#pragma once
// The avatar layer pictures of content/avatars, built into the program (the source is
// generated from the PNG files at build time).

#include <cstdint>
#include <span>
#include <string_view>

namespace Tovak::Quadrel {

struct BuiltInAvatarPicture {
    std::string_view name;  // "BG 1", "Glasses 2", ...
    std::span<const uint8_t> bytes;
};

std::span<const BuiltInAvatarPicture> BuiltInAvatarPictures();

}  // namespace Tovak::Quadrel
