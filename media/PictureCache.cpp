/*
 * Turns a picture's address into a file path and finds, writes and removes the file there. The
 * name is worked out from the address alone, with no stored index, so Find looks where Store
 * wrote, even in a later run. Store and Discard first check that the path lies directly in the
 * cache folder; Find only looks, and also tries the persistent data folder.
 */
#include "media/PictureCache.h"

#include <system_error>

#include "engine/core/AppFolders.h"
#include "engine/core/AtomicFile.h"
#include "engine/data/Digest.h"

namespace {

// Longest name most file systems take; longer ones get the digest name.
constexpr std::size_t kMaxNameBytes = 200;

// A query stays in the name: "a/b.png?v=2" gives "b.png?v=2". An address ending in a slash gives
// an empty name, which SafeName refuses.
std::string_view LastSegment(std::string_view address) {
    const std::size_t slash = address.rfind('/');
    return slash == std::string_view::npos ? address : address.substr(slash + 1);
}

bool SafeName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameBytes) return false;
    for (const char c : name) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass
        // for a control byte, refusing UTF-8 names.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

// Links and dot parts are resolved before comparing, and the file need not exist yet. Only direct
// children count, and a path that cannot be resolved counts as outside.
bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code error;
    const auto canonicalFolder = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    const auto canonicalPath = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    return canonicalPath.parent_path() == canonicalFolder;
}

bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::filesystem::path PictureCache::Folder() {
    return std::filesystem::path(engine::AppFolders::PersistentDataPath()) / kFolderName;
}

std::string PictureCache::FileName(std::string_view address) {
    const std::string_view segment = LastSegment(address);
    if (SafeName(segment)) return std::string(segment);
    // The digest covers the whole address, not the refused segment: "a/" and "b/" both end in an
    // empty segment yet get different names.
    return "picture-" + engine::data::Md5Hex(address);
}

std::filesystem::path PictureCache::PathFor(std::string_view address) { return Folder() / FileName(address); }

std::optional<std::filesystem::path> PictureCache::Find(std::string_view address) {
    const std::filesystem::path own = PathFor(address);
    if (IsFile(own)) return own;
    const std::string_view segment = LastSegment(address);
    if (SafeName(segment)) {
        // Only a name taken straight from the address is tried here; digest names are looked up in
        // the cache folder alone.
        const std::filesystem::path earlier = std::filesystem::path(engine::AppFolders::PersistentDataPath()) / segment;
        if (IsFile(earlier)) return earlier;
    }
    return std::nullopt;
}

std::string PictureCache::FileAddress(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (const char c : std::filesystem::absolute(path).string()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            address += c;
        } else {
            // One escape per byte, high half first: a space (0x20) becomes "%20".
            address += '%';
            address += kHex[byte >> 4];
            address += kHex[byte & 15];
        }
    }
    return address;
}

engine::Status PictureCache::Store(std::string_view address, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    // A folder that already exists is no error, so this can run before each write.
    std::filesystem::create_directories(Folder(), error);
    if (error) return engine::Fail("cannot make the picture cache folder: " + error.message());
    const std::filesystem::path path = PathFor(address);
    if (!Inside(path, Folder())) return engine::Fail("the picture's name leaves the cache folder");
    return engine::WriteFileAtomically(path, bytes);
}

void PictureCache::Discard(const std::filesystem::path& path) {
    if (!Inside(path, Folder())) return;
    std::error_code error;
    std::filesystem::remove(path, error);
}
