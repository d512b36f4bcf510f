#pragma once
// The file a baked walk mesh is stored in, beside its scene.
//
// Layout (integers and floats little-endian):
//   magic        8 bytes  "WALKMSH" followed by 0x1A
//   version      u16      1
//   reserved     u16      0
//   settings     9 x f32  walker radius, height, step height, slope, cell size, cell height,
//                         longest edge, smallest island, detail spacing (BakeSettings order)
//   tile length  u32
//   tile         Detour's polygon data, as the baker made it
//   checksum     16 bytes MD5 of everything before it
//
// The tile is in the byte order of the machine that baked it (Detour's own); a machine of
// the other order refuses it, as it refuses any tile of another polygon format version.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "engine/core/Result.h"
#include "engine/navigation/BakedWalkMesh.h"

namespace engine::navigation {

class WalkMeshFile {
public:
    static constexpr uint16_t kVersion = 1;
    // Baked meshes are stored beside their scene under its name: "Library.scene" has
    // "Library.walkmesh".
    static std::filesystem::path PathFor(const std::filesystem::path& sceneFile);

    static std::vector<uint8_t> Encode(const BakedWalkMesh& baked);
    // Refuses bytes that are truncated, damaged, of another version or not a walk mesh file.
    static Result<BakedWalkMesh> Decode(std::span<const uint8_t> bytes);

    // Written beside `path` first and renamed over it, so a crash leaves the old file or the new.
    static Status Write(const std::filesystem::path& path, const BakedWalkMesh& baked);
    static Result<BakedWalkMesh> Read(const std::filesystem::path& path);
};

}  // namespace engine::navigation
