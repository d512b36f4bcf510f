/*
 * Turns a baked walk mesh into a byte string that can be checked, and back again, with file access
 * around it. Encode lays down a fixed header, the tile and an MD5 digest of both. Decode checks
 * magic, version, length and digest in that order and builds a mesh once they have passed, so a
 * failure yields an error and no half-filled mesh. Both directions reach the settings through
 * SettingsOf, which keeps their order on disk the same for writing and reading.
 */
#include "engine/navigation/WalkMeshFile.h"

#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/core/AtomicFile.h"
#include "engine/data/Digest.h"

namespace engine::navigation {

namespace {

constexpr std::array<uint8_t, 8> kMagic = {'W', 'A', 'L', 'K', 'M', 'S', 'H', 0x1A};
constexpr std::size_t kSettingsCount = 9;
// 8 + 2 + 2 + 36 + 4 = 52 bytes, so a file with an empty tile is 68 bytes long, digest included.
constexpr std::size_t kHeaderSize = kMagic.size() + 2 + 2 + kSettingsCount * 4 + 4;
constexpr std::size_t kDigestSize = 16;
// A school scene bakes to a few megabytes at most; a header claiming more is damage.
constexpr std::uintmax_t kLargestFile = 256u << 20;

// The order of this table is the order on disk. Reordering or adding a field changes the layout,
// so kVersion has to change with it. `i` must be below kSettingsCount.
float* SettingsOf(BakeSettings& s, std::size_t i) {
    float* fields[kSettingsCount] = {&s.walkerRadius, &s.walkerHeight,  &s.stepHeight,    &s.maxSlope,     &s.cellSize,
                                     &s.cellHeight,   &s.maxEdgeLength, &s.minIslandArea, &s.detailSpacing};
    return fields[i];
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Widened before shifting: a plain byte is promoted to int, and shifting it by 24 could reach the
// sign bit.
uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

std::vector<uint8_t> WalkMeshFile::Encode(const BakedWalkMesh& baked) {
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + baked.tile.size() + kDigestSize);
    out.insert(out.end(), kMagic.begin(), kMagic.end());
    PutU16(out, kVersion);
    PutU16(out, 0);
    // A copy, because SettingsOf hands out mutable pointers and `baked` is const.
    BakeSettings settings = baked.settings;
    for (std::size_t i = 0; i < kSettingsCount; ++i) PutU32(out, std::bit_cast<uint32_t>(*SettingsOf(settings, i)));
    PutU32(out, static_cast<uint32_t>(baked.tile.size()));
    out.insert(out.end(), baked.tile.begin(), baked.tile.end());
    const auto digest = data::Md5(out);
    out.insert(out.end(), digest.begin(), digest.end());
    return out;
}

Result<BakedWalkMesh> WalkMeshFile::Decode(std::span<const uint8_t> bytes) {
    if (bytes.size() < kMagic.size() || std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0)
        return Fail("not a walk mesh file");
    // From here on the fixed offsets into the header are known to be in range.
    if (bytes.size() < kHeaderSize + kDigestSize) return Fail("the walk mesh file is truncated");
    const uint16_t version = GetU16(bytes.data() + kMagic.size());
    // Tested before length and digest, so a file of another version is reported as that and not as
    // damage.
    if (version != kVersion)
        return Fail("the walk mesh file has version " + std::to_string(version) + "; this build reads version " +
                    std::to_string(kVersion));
    // The length is the header's last field, at offset 48. A value of 100 calls for exactly 52 +
    // 100 + 16 = 168 bytes.
    const uint32_t tileSize = GetU32(bytes.data() + kHeaderSize - 4);
    if (bytes.size() < kHeaderSize + std::size_t(tileSize) + kDigestSize) return Fail("the walk mesh file is truncated");
    if (bytes.size() > kHeaderSize + std::size_t(tileSize) + kDigestSize)
        return Fail("the walk mesh file has bytes past its end");
    const std::size_t body = kHeaderSize + tileSize;
    const auto digest = data::Md5(bytes.first(body));
    if (std::memcmp(digest.data(), bytes.data() + body, kDigestSize) != 0)
        return Fail("the walk mesh file is damaged (checksum mismatch)");
    BakedWalkMesh baked;
    // Steps over version and reserved field to the first setting, at offset 12.
    const uint8_t* at = bytes.data() + kMagic.size() + 4;
    for (std::size_t i = 0; i < kSettingsCount; ++i, at += 4) *SettingsOf(baked.settings, i) = std::bit_cast<float>(GetU32(at));
    baked.tile.assign(bytes.begin() + kHeaderSize, bytes.begin() + body);
    return baked;
}

std::filesystem::path WalkMeshFile::PathFor(const std::filesystem::path& sceneFile) {
    std::filesystem::path path = sceneFile;
    return path.replace_extension(".walkmesh");
}

Status WalkMeshFile::Write(const std::filesystem::path& path, const BakedWalkMesh& baked) {
    return WriteFileAtomically(path, Encode(baked));
}

Result<BakedWalkMesh> WalkMeshFile::Read(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return Fail("cannot read " + path.string() + ": " + error.message());
    if (size > kLargestFile) return Fail(path.string() + ": too large to be a walk mesh file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot open " + path.string());
    // Allocated after the size limit was applied. An empty file skips the read below and is
    // refused by Decode.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return Fail("cannot read " + path.string());
    auto baked = Decode(bytes);
    if (!baked) return Fail(path.string() + ": " + baked.error());
    return baked;
}

}  // namespace engine::navigation
