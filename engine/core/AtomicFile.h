#pragma once
// Replacing a file so that a crash or power cut leaves either the old content or the new,
// never half of it: the bytes go to a temporary file beside it, reach the disk, and are then
// renamed over the old one.

#include <cstdint>
#include <filesystem>
#include <span>

#include "engine/core/Result.h"

namespace engine {

// On failure, why the file could not be written; the old file is untouched and no temporary
// file is left behind.
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace engine
