#include "engine/core/AppFolders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {
std::string& Override() {
    static std::string* path = new std::string();
    return *path;
}

std::string Choose() {
    if (!Override().empty()) return Override();
    if (const char* env = std::getenv("SCHOOL_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/school-client";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/school-client";
    return "school-data";
}
}  // namespace

std::string AppFolders::PersistentDataPath() {
    std::string path = Choose();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) {
        std::filesystem::create_directories(path, ec);
        if (ec) Log::Error("The data folder '" + path + "' cannot be created: " + ec.message());
    }
    return path;
}

void AppFolders::SetPersistentDataPath(std::string path) { Override() = std::move(path); }

}  // namespace engine
