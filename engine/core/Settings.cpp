/*
 * Holds values by key as one JSON object in a process-wide store and mirrors it to a file. Reads
 * and changes go through Loaded(), which reads the file on first use, after Reload(), or when the
 * file path has changed. Changes stay in memory and set the dirty flag until Save() writes the
 * whole object. A file that was read but makes no sense is moved aside, so a new one can take its
 * place, while a file that could not be read sets `keep`, which makes Save() refuse.
 */
#include "engine/core/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/AppFolders.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Loading accepts only this version and Save() writes it, so raising the number makes existing
// files count as damaged and be moved aside.
constexpr int kFormatVersion = 1;
constexpr const char* kFileName = "settings.json";

struct Store {
    bool loaded = false;
    // True when the values in memory differ from the last load or the last successful save.
    bool dirty = false;
    std::string path;  // the file the values came from
    nlohmann::json values = nlohmann::json::object();
    // Why the file at `path` must not be replaced: it is intact as far as anyone knows, but it
    // could not be read (no permission, not a regular file). Empty when saving may replace it.
    std::string keep;
};

Store& S() {
    // Never deleted, so the store is still there when static objects are destroyed at exit.
    static Store* s = new Store();
    return *s;
}

// A damaged file is never overwritten: it moves to the first free "<name>.unreadable[-N]".
void KeepAside(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string aside = path + ".unreadable";
    // The first copy gets no number, so a second damaged file becomes
    // "settings.json.unreadable-2".
    for (int n = 2; fs::exists(aside, ec); ++n) aside = path + ".unreadable-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec)
        Log::Error("The stored settings file '" + path + "' could not be moved aside: " + ec.message());
    else
        Log::Error("The stored settings file was kept as '" + aside + "'; defaults are used instead");
}

// The whole file, or why it cannot be read. It is opened without waiting (a FIFO or a device
// put in its place would otherwise block the app for ever) and read only when it is a regular
// file.
Result<std::string> ReadRegularFile(const std::string& path) {
    // O_NONBLOCK lets a FIFO open at once even with no writer, O_NOCTTY keeps a terminal from
    // becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs started by
    // exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Fail(std::strerror(errno));
    struct stat info {};
    // Asked of the open descriptor and not of the path, so the answer is about the very file read
    // below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail("it is not a regular file");
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        // 0 bytes means the end of the file; a read interrupted by a signal (EINTR) is simply
        // tried again.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // Taken before close(), which may change errno.
            std::string why = std::strerror(errno);
            ::close(fd);
            return Fail(std::move(why));
        }
    }
    ::close(fd);
    return text;
}

Store& Loaded() {
    Store& s = S();
    const std::string path = Settings::FilePath();
    if (s.loaded && s.path == path) return s;
    // Set before the file is tried, so a failed read is logged once and not again at each access.
    s.loaded = true;
    s.dirty = false;
    s.path = path;
    s.keep.clear();
    s.values = nlohmann::json::object();
    std::error_code ec;
    // The link itself is looked at, not its target: a dangling link counts as present, fails to
    // open below and so sets `keep`. Only a path with nothing there is the quiet first run.
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found) return s;
    auto text = ReadRegularFile(path);
    if (!text) {
        // Nothing says the file is damaged: it stays as it is, and is not saved over.
        s.keep = text.error();
        Log::Error("The stored settings file '" + path + "' cannot be read (" + s.keep +
                   "); defaults are used and the file is left as it is");
        return s;
    }
    // With exceptions off (the last argument), a syntax error gives a discarded value instead of a
    // throw.
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    std::string damage;
    // The order of the tests matters: a member is looked up only once `doc` is known to be an
    // object that has it. A version written as 1.0 is parsed as a float and refused.
    if (doc.is_discarded()) damage = "it is not JSON";
    else if (!doc.is_object() || !doc.contains("version") || !doc["version"].is_number_integer())
        damage = "it has no version";
    else if (doc["version"] != kFormatVersion)
        damage = "its version is not " + std::to_string(kFormatVersion);
    else if (!doc.contains("values") || !doc["values"].is_object())
        damage = "it has no values";
    if (!damage.empty()) {
        Log::Error("The stored settings file '" + path + "' cannot be read: " + damage);
        KeepAside(path);
        return s;
    }
    s.values = std::move(doc["values"]);
    return s;
}

void Put(std::string_view key, nlohmann::json value) {
    Store& s = Loaded();
    s.values[std::string(key)] = std::move(value);
    s.dirty = true;
}

// The pointer leads into the store and dies when the key is erased or the values are replaced, so
// the getters copy the value out at once.
const nlohmann::json* Find(std::string_view key) {
    Store& s = Loaded();
    auto it = s.values.find(std::string(key));
    return it == s.values.end() ? nullptr : &*it;
}
}  // namespace

std::string Settings::FilePath() { return AppFolders::PersistentDataPath() + "/" + kFileName; }

int Settings::GetInt(std::string_view key, int defaultValue) {
    const auto* v = Find(key);
    // A value of another type counts as missing: a key written by SetFloat gives the default here.
    return v && v->is_number_integer() ? v->get<int>() : defaultValue;
}

void Settings::SetInt(std::string_view key, int value) { Put(key, value); }

float Settings::GetFloat(std::string_view key, float defaultValue) {
    const auto* v = Find(key);
    return v && v->is_number_float() ? v->get<float>() : defaultValue;
}

// A double holds each float exactly, and a whole value is written as 2.0, so GetFloat still finds
// a float after a restart.
void Settings::SetFloat(std::string_view key, float value) { Put(key, static_cast<double>(value)); }

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
    const auto* v = Find(key);
    return v && v->is_string() ? v->get<std::string>() : std::string(defaultValue);
}

void Settings::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

bool Settings::HasKey(std::string_view key) { return Find(key) != nullptr; }

void Settings::DeleteKey(std::string_view key) {
    Store& s = Loaded();
    if (s.values.erase(std::string(key)) > 0) s.dirty = true;
}

void Settings::DeleteAll() {
    Store& s = Loaded();
    s.values = nlohmann::json::object();
    s.dirty = true;
}

// Writes even when nothing has changed. The dirty flag is cleared only after a successful write,
// so a failed save can be tried again.
Status Settings::Save() {
    Store& s = Loaded();
    if (!s.keep.empty()) {
        std::string why = "The stored settings are not saved: '" + s.path + "' could not be read (" + s.keep +
                          ") and is not replaced";
        Log::Error(why);
        return Fail(std::move(why));
    }
    nlohmann::json doc = {{"version", kFormatVersion}, {"values", s.values}};
    const std::string text = doc.dump(2) + '\n';
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (Status written = WriteFileAtomically(s.path, {bytes, text.size()}); !written) {
        std::string why = "The stored settings cannot be written to '" + s.path + "': " + written.error();
        Log::Error(why);
        return Fail(std::move(why));
    }
    s.dirty = false;
    return Ok();
}

// Asks S() and not Loaded(), so the question never causes a file read.
bool Settings::HasUnsavedChanges() { return S().loaded && S().dirty; }

// Unsaved changes are lost. `path` and `keep` can stay, since Loaded() sets both anew before it
// reads.
void Settings::Reload() {
    Store& s = S();
    s.loaded = false;
    s.dirty = false;
    s.values = nlohmann::json::object();
}

}  // namespace engine
