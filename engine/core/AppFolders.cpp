/*
 * Works out the data folder afresh on each request from one process-wide record and the
 * environment, so a path or name set later counts from the next request on. The folder is created
 * on the way if it is missing.
 */
#include "engine/core/AppFolders.h"

#include <cerrno>  // program_invocation_short_name
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {
struct Choice {
    std::string path;  // set by the app, or empty
    std::string appName, variable, fallback;
};

// Allocated once and never freed, so it can still be used while other static objects are being
// destroyed.
Choice& TheChoice() {
    static Choice* choice = new Choice();
    return *choice;
}

std::string AppName() {
    const Choice& c = TheChoice();
    if (!c.appName.empty()) return c.appName;
    if (program_invocation_short_name && *program_invocation_short_name) return program_invocation_short_name;
    return "app";
}

// A variable that is set but empty counts as unset and the search moves on. With
// XDG_DATA_HOME=/data and the app name "chess" the result is "/data/chess".
std::string Choose() {
    const Choice& c = TheChoice();
    if (!c.path.empty()) return c.path;
    if (!c.variable.empty())
        if (const char* env = std::getenv(c.variable.c_str()); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/" + AppName();
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/" + AppName();
    return c.fallback.empty() ? AppName() + "-data" : c.fallback;
}
}  // namespace

std::string AppFolders::PersistentDataPath() {
    // Trailing slashes go, but a lone "/" stays: "/a//" becomes "/a".
    std::string path = Choose();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) {
        std::filesystem::create_directories(path, ec);
        // A failure is only logged; the caller still gets the path.
        if (ec) Log::Error("The data folder '" + path + "' cannot be created: " + ec.message());
    }
    return path;
}

void AppFolders::SetPersistentDataPath(std::string path) { TheChoice().path = std::move(path); }

void AppFolders::SetDataFolderNames(std::string appName, std::string variable, std::string fallback) {
    Choice& c = TheChoice();
    c.appName = std::move(appName);
    c.variable = std::move(variable);
    c.fallback = std::move(fallback);
}

}  // namespace engine
