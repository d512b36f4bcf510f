#pragma once
// Where downloaded pictures are kept between runs: one file per picture, named with the last
// path segment of its address and holding the downloaded bytes unchanged, so two addresses
// that end in the same name share one file.
//
// The cache has a folder of its own inside the persistent data folder, so a picture named like
// one of the app's files (a progress file, the settings) never replaces it. Pictures cached
// directly in the data folder by earlier versions are still read from there, never written.
// A name that could leave the folder or that the file system would read differently (a path
// separator, "." or "..", a drive colon, control characters, nothing at all, or too long) is
// replaced by a name made from a digest of the whole address.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

class PictureCache {
public:
    static constexpr std::string_view kFolderName = "pictures";

    // The cache folder: the persistent data folder + "/pictures".
    static std::filesystem::path Folder();
    // The address's last path segment when it is a safe file name, else the digest name.
    static std::string FileName(std::string_view address);
    // Where the picture of `address` is written.
    static std::filesystem::path PathFor(std::string_view address);
    // The cached file to read for `address`, if there is one: the cache folder's, else one an
    // earlier version left in the data folder under an ordinary name.
    static std::optional<std::filesystem::path> Find(std::string_view address);
    // A "file://" address for a local path, with every byte that means something in an
    // address escaped, so the file read is exactly this one.
    static std::string FileAddress(const std::filesystem::path& path);

    // Writes the bytes as the picture of `address`, replacing what was there as one step. A
    // failure says why (a full or read-only folder, for instance).
    static engine::Status Store(std::string_view address, std::span<const std::uint8_t> bytes);
    // Removes a damaged file, if it lies in the cache folder (never anything else).
    static void Discard(const std::filesystem::path& path);
};
