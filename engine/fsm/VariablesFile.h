#pragma once
// The binary file of a saved-variables record.
//
// Layout (all integers little-endian):
//   magic        8 bytes  "FSMVARS" followed by 0x1A
//   version      u16      1
//   body length  u32      bytes between this field and the checksum
//   body         floats, ints, strings, bools, arrays, in this order; each list is a u32 count
//                followed by its entries; an entry is its name then its value:
//                  text      u32 byte length + UTF-8 bytes (names too)
//                  float     IEEE-754 single, 4 bytes
//                  int       int32, 4 bytes
//                  bool      1 byte, 0 or 1
//                  array     u8 element type (0 float, 1 text, 2 int, 3 bool, 4 object), u32 count,
//                            then per element u8 0 (empty) or 1 followed by the element's value
//   checksum     16 bytes  MD5 of everything before it
//
// Object elements cannot be written (they live only in memory); a record holding one is refused.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/fsm/SavedVariables.h"

namespace engine::fsm {

class VariablesFile {
public:
    static constexpr uint16_t kVersion = 1;

    // Writes to a temporary file beside `path`, then renames it over `path`, so a crash leaves
    // either the old file or the new one, never half of one.
    static Result<void> Write(const std::filesystem::path& path, const SavedVariables& record);
    // Reads and checks the whole file; a damaged, truncated or foreign file is refused.
    static Result<SavedVariables> Read(const std::filesystem::path& path);

    static Result<std::vector<uint8_t>> Encode(const SavedVariables& record);
    static Result<SavedVariables> Decode(std::string_view bytes);

    // The path of `fileName` directly inside the persistent data folder. Names that would leave
    // the folder (separators, "..", absolute paths) or are empty are refused, because file names
    // arrive in state-machine variables that may hold text from outside.
    static Result<std::filesystem::path> InDataFolder(std::string_view fileName);
};

}  // namespace engine::fsm
