#pragma once

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

// Stored settings: values by key kept in a file in the persistent data folder. Changes are
// written by Save() (and by Engine::Shutdown); they are read back after a restart. A damaged
// file is logged with what is wrong, kept aside under another name and replaced by defaults.
// A file that cannot be read at all (no permission, or no regular file: a FIFO, a folder) is
// not waited for: defaults are used, the reason is logged, and Save() refuses to replace it.
class Settings {
public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the file (atomically: a temporary file, then a rename). On failure the reason
    // is also logged, since saves at shutdown have no one else to tell.
    static Status Save();
    static bool HasUnsavedChanges();
    // Forgets the values in memory; the next read loads the file again (what a restart does).
    static void Reload();
    static std::string FilePath();
};

}  // namespace engine
