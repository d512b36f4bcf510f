/*
 * Finds resources by path, first among the entries registered in code, then in the mounted
 * folders. Registered entries of four kinds share one sorted map; loads convert between bytes and
 * text, and answer other mismatches with a failure or null. Mounted files are read from disk on
 * every load, while templates are built on demand and kept in the world's cache. Objects and
 * templates come from registrations only.
 */
#include "engine/core/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <variant>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {
using TemplateBuilder = std::function<Ref<SceneObject>()>;
using Entry = std::variant<std::vector<uint8_t>, std::string, std::shared_ptr<DataObject>, TemplateBuilder>;

// The transparent comparator lets a string_view be looked up without building a string. Mounts are
// searched in the order they were added, so the earlier folder wins.
struct Registry {
    std::map<std::string, Entry, std::less<>> entries;
    std::vector<std::string> mounts;
};

Registry& R() {
    static Registry* r = new Registry();
    return *r;
}

// Cuts at the last dot of the last segment, so "ui/a.tar.gz" gives "ui/a.tar". A dot right after a
// slash starts a name rather than an extension, so "ui/.cfg" stays whole.
std::string_view WithoutExtension(std::string_view path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1)) return path.substr(0, dot);
    return path;
}

// An exact key wins over both looser matches. The pointer leads into the map and holds only while
// the entry stays registered.
const Entry* FindEntry(std::string_view path) {
    auto& r = R();
    if (auto it = r.entries.find(path); it != r.entries.end()) return &it->second;
    // The first entry in key order that is the path with an extension, or the path without
    // its extension. The first kind all sort from path + "." on, so only that stretch is
    // looked at: a list of a thousand rows asks for pictures by name thousands of times.
    const std::string dotted = std::string(path) + '.';
    auto withExtension = r.entries.end();
    // Sharing the dotted prefix is not enough: for "a", the key "a.b.png" strips to "a.b" and is
    // passed over, while "a.png" matches.
    for (auto it = r.entries.lower_bound(dotted); it != r.entries.end() && it->first.starts_with(dotted); ++it)
        if (WithoutExtension(it->first) == path) {
            withExtension = it;
            break;
        }
    const std::string_view stem = WithoutExtension(path);
    // Lets a request for "bg.png" find the key "bg". When nothing was stripped, the exact search
    // above has already failed for this text.
    auto withoutExtension = stem.size() < path.size() ? r.entries.find(stem) : r.entries.end();
    if (withExtension == r.entries.end()) return withoutExtension == r.entries.end() ? nullptr : &withoutExtension->second;
    // For "a.b" both "a" and "a.b.png" can match; "a" sorts first and is returned.
    if (withoutExtension != r.entries.end() && withoutExtension->first < withExtension->first) return &withoutExtension->second;
    return &withExtension->second;
}

// Resource paths are relative and stay inside the mounted folder.
bool SafeRelative(std::string_view path) {
    // Backslashes are refused because Windows takes them as separators, which the split on '/'
    // below would not see.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        // Only a whole segment counts, so "a..b" passes and "a/../b" does not.
        if (part == "..") return false;
        // After the last segment end is the path's size, so start moves past it and the loop ends.
        start = end + 1;
    }
    return true;
}

// Tries each mount in turn and returns the first file that can be read. An unreadable file is only
// noted, and its reason is reported if no later mount delivers.
Result<std::vector<uint8_t>> ReadMounted(std::string_view path) {
    if (!SafeRelative(path)) return Fail("the resource path '" + std::string(path) + "' leaves the mounted folders");
    namespace fs = std::filesystem;
    std::string unreadable;
    for (const auto& root : R().mounts) {
        std::error_code ec;
        fs::path exact = fs::path(root) / std::string(path);
        fs::path found;
        if (fs::is_regular_file(exact, ec)) {
            found = exact;
        } else if (fs::path dir = exact.parent_path(); fs::is_directory(dir, ec)) {
            // Asked for without the extension: the first file of that stem.
            for (const auto& e : fs::directory_iterator(dir, ec))
                if (e.is_regular_file(ec) && e.path().stem() == exact.filename()) {
                    // The stem is compared with the whole name asked for, so "bg" finds "bg.png"
                    // but "bg.png" does not find "bg.jpg".
                    found = e.path();
                    break;
                }
        }
        if (found.empty()) continue;
        std::ifstream in(found, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An empty file still opens, so it comes back as an empty vector and not as a failure.
        if (!in.is_open() || in.bad()) {
            unreadable = "the resource file '" + found.string() + "' cannot be read";
            continue;  // another mount may have it
        }
        return bytes;
    }
    if (!unreadable.empty()) return Fail(std::move(unreadable));
    return Fail("there is no resource '" + std::string(path) + "'");
}

Failure NotOfKind(std::string_view path, const char* kind) {
    return Fail("the resource '" + std::string(path) + "' holds no " + kind);
}
}  // namespace

// Registering a path again replaces the earlier entry, even one of another kind.
void Resources::RegisterBytes(std::string path, std::vector<uint8_t> bytes) { R().entries[std::move(path)] = std::move(bytes); }
void Resources::RegisterText(std::string path, std::string text) { R().entries[std::move(path)] = std::move(text); }
void Resources::RegisterObject(std::string path, std::shared_ptr<DataObject> object) {
    R().entries[std::move(path)] = std::move(object);
}
void Resources::RegisterTemplate(std::string path, std::function<Ref<SceneObject>()> build) {
    R().entries[std::move(path)] = TemplateBuilder(std::move(build));
}
void Resources::Mount(std::string folder) { R().mounts.push_back(std::move(folder)); }
// Takes the exact key only, without the extension matching of lookups. A template already built
// stays in the world's cache.
void Resources::Unregister(std::string_view path) {
    auto& e = R().entries;
    if (auto it = e.find(path); it != e.end()) e.erase(it);
}
void Resources::ClearAll() {
    R().entries.clear();
    R().mounts.clear();
}

// An entry counts whatever its kind. For a mounted file the whole content is read to find the
// answer.
bool Resources::Exists(std::string_view path) { return FindEntry(path) || ReadMounted(path).ok(); }

Result<std::vector<uint8_t>> Resources::LoadBytes(std::string_view path) {
    if (const Entry* e = FindEntry(path)) {
        if (auto* b = std::get_if<std::vector<uint8_t>>(e)) return *b;
        if (auto* t = std::get_if<std::string>(e)) return std::vector<uint8_t>(t->begin(), t->end());
        // An entry of the wrong kind ends the search; a mounted file at the same path is not
        // tried.
        return NotOfKind(path, "bytes");
    }
    return ReadMounted(path);
}

Result<std::string> Resources::LoadText(std::string_view path) {
    if (const Entry* e = FindEntry(path)) {
        if (auto* t = std::get_if<std::string>(e)) return *t;
        if (auto* b = std::get_if<std::vector<uint8_t>>(e)) return std::string(b->begin(), b->end());
        return NotOfKind(path, "text");
    }
    Result<std::vector<uint8_t>> bytes = ReadMounted(path);
    if (!bytes) return bytes.failure();
    return std::string(bytes->begin(), bytes->end());
}

std::shared_ptr<DataObject> Resources::LoadObject(std::string_view path) {
    if (const Entry* e = FindEntry(path))
        if (auto* o = std::get_if<std::shared_ptr<DataObject>>(e)) return *o;
    return nullptr;
}

SceneObject* Resources::LoadTemplate(std::string_view path) {
    auto& cache = detail::TheWorld().resourceTemplates;
    // The cache goes by the text asked for, so "row" and "row.x" each build their own template
    // even from one entry. A handle that has turned null is skipped, and the template is built
    // again.
    for (auto& [p, ref] : cache)
        if (p == path && ref) return ref.Get();
    const Entry* e = FindEntry(path);
    auto* build = e ? std::get_if<TemplateBuilder>(e) : nullptr;
    if (!build || !*build) return nullptr;
    // Runs a copy, since the builder may itself change the registrations and so destroy the entry
    // it came from.
    const TemplateBuilder b = *build;
    Ref<SceneObject> made = b();
    if (!made) return nullptr;
    cache.emplace_back(std::string(path), made);
    return made.Get();
}

// The map walks its keys in order, which gives the sorting; files in mounted folders are not
// listed.
std::vector<std::string> Resources::List(std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& [key, entry] : R().entries)
        if (key.starts_with(prefix)) out.push_back(key);
    return out;
}

}  // namespace engine
