/*
 * Turns the JSON text of a scene file into live scene objects in separate passes, so that bad data
 * is found while the scene is still untouched. ReadObject and ReadComponents fill a tree of
 * pending objects and collect their paths. CheckFields tries the field values on the pending
 * components, BuildObjects creates the objects, and AttachComponents sets the fields again with
 * real handles and hands the components over. A Reading carries the paths, counts and notes
 * between the passes, and each pass needs the whole tree finished by the one before it.
 */
#include "engine/core/SceneFileLoader.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/core/ComponentType.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFieldReaders.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

using data::Json;

namespace {

// The file as checked, before anything is built: building starts only once all of it reads.
struct PendingComponent {
    const ComponentType* type = nullptr;
    // Points into the parsed document, so that document must outlive the pending tree; null when
    // the entry has no fields.
    const Json* fields = nullptr;
    // Made while reading, so the check runs on the very instance that is attached later.
    // AttachComponents moves it out and leaves this empty.
    std::unique_ptr<Component> made;
};

struct PendingObject {
    std::string name, tag, path;
    int layer = 0;
    bool active = true;
    glm::vec3 position{0.0f}, scale{1.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<PendingComponent> components;
    std::vector<PendingObject> children;
    // Null until BuildObjects has run; AttachComponents dereferences it without a test.
    SceneObject* built = nullptr;
};

struct Reading {
    std::string label;
    // Must hold the paths of the whole file before CheckFields starts, because a reference may
    // name an object that comes later in the file.
    std::set<std::string> paths;
    std::vector<std::string> missingTypes;
    std::vector<std::string> unsetFields;
    int objects = 0, components = 0;
};

// An absent key counts as success and leaves the target as it was, which is how the initial values
// in PendingObject become the defaults. A value that is present but unreadable fails, with the key
// added to the place, as in: objects[0] "Library".layer.
template <class T>
Status ReadOptional(const Json& object, std::string_view key, T& into, const std::string& where) {
    auto found = object.find(key);
    if (found == object.end()) return Ok();
    return ReadSceneValue(*found, into, SceneValueContext{where + "." + std::string(key), {}, {}});
}

Status ReadObject(const Json& json, const std::string& parentPath, const std::string& where, Reading& r,
                  PendingObject& out);

Status ReadComponents(const Json& list, const std::string& where, Reading& r, PendingObject& out) {
    if (!list.is_array()) return Fail(where + ".components: expected an array");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        const std::string at = where + ".components[" + std::to_string(i) + "]";
        // The order of the tests matters: entry is const, and indexing a const JSON object by a
        // key it lacks is not allowed, so contains comes first.
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string())
            return Fail(at + ": expected {\"type\": name, \"fields\": {...}}");
        const std::string& typeName = entry["type"].get_ref<const std::string&>();
        const Json* fields = nullptr;
        if (auto f = entry.find("fields"); f != entry.end()) {
            if (!f->is_object()) return Fail(at + ".fields: expected an object");
            fields = &*f;
        }
        const ComponentType* type = ComponentType::Find(typeName);
        // An object gets its transform when it is created, so an entry for the registered
        // Transform is passed over without a note.
        if (!type || typeName == "Transform") {
            if (!type && std::find(r.missingTypes.begin(), r.missingTypes.end(), typeName) == r.missingTypes.end())
                r.missingTypes.push_back(typeName);
            continue;
        }
        PendingComponent c{type, fields, type->Create()};
        // A type can be registered and still yield no instance here; the entry is then noted and
        // skipped like an unknown type, and the load goes on.
        if (!c.made) {
            r.missingTypes.push_back(typeName + " (cannot be made by name)");
            continue;
        }
        out.components.push_back(std::move(c));
        ++r.components;
    }
    return Ok();
}

Status ReadObject(const Json& json, const std::string& parentPath, const std::string& where, Reading& r,
                  PendingObject& out) {
    if (!json.is_object()) return Fail(where + ": expected an object");
    auto name = json.find("name");
    if (name == json.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
        return Fail(where + ": every object needs a name");
    out.name = name->get<std::string>();
    // The slash separates the segments of a path. A root named "a/b" would otherwise share its
    // path with a child b of a root a.
    if (out.name.find('/') != std::string::npos) return Fail(where + ": a name cannot hold '/'");
    out.path = parentPath.empty() ? out.name : parentPath + "/" + out.name;
    const std::string at = where + " \"" + out.name + "\"";
    if (auto s = ReadOptional(json, "tag", out.tag, at); !s) return s;
    if (auto s = ReadOptional(json, "layer", out.layer, at); !s) return s;
    if (auto s = ReadOptional(json, "active", out.active, at); !s) return s;
    if (auto s = ReadOptional(json, "position", out.position, at); !s) return s;
    if (auto s = ReadOptional(json, "rotation", out.rotation, at); !s) return s;
    if (auto s = ReadOptional(json, "scale", out.scale, at); !s) return s;
    // Read after the rotation, so it wins when a file gives both. For [0, 90, 0] the half angle is
    // 45 degrees, which gives w = y = 0.7071 and x = z = 0.
    if (json.contains("euler")) {
        glm::vec3 degrees{};
        if (auto s = ReadOptional(json, "euler", degrees, at); !s) return s;
        out.rotation = glm::quat(glm::radians(degrees));  // kept only for hand-written files
    }
    r.paths.insert(out.path);  // a repeated path names the first object that has it
    ++r.objects;
    if (auto c = json.find("components"); c != json.end())
        if (auto s = ReadComponents(*c, at, r, out); !s) return s;
    if (auto children = json.find("children"); children != json.end()) {
        if (!children->is_array()) return Fail(at + ".children: expected an array");
        // Sized once before the recursion, so the reference each call fills stays valid while its
        // siblings are read.
        out.children.resize(children->size());
        for (std::size_t i = 0; i < children->size(); ++i)
            if (auto s = ReadObject((*children)[i], out.path, at + ".children[" + std::to_string(i) + "]", r,
                                    out.children[i]);
                !s)
                return s;
    }
    return Ok();
}

// Sets every field the entry gives; with a resolver the handles too. Fields this program
// cannot set are noted (once), not refused: the file is fine, the program is smaller.
Status ApplyFields(PendingComponent& c, const std::string& where, const SceneValueContext& base, Reading* notes) {
    if (!c.fields) return Ok();
    // The address functions of the fields work on this pointer, which the type derives from the
    // base component.
    void* self = c.type->Self(*c.made);
    for (const auto& [key, value] : c.fields->items()) {
        // An unknown key and a known field whose value type has no reader both end as a null
        // reader, and so as the same note.
        const Field* field = c.type->FindField(key);
        SceneFieldReaders::Reader reader = field ? SceneFieldReaders::Find(field->valueType) : nullptr;
        if (!reader) {
            if (notes) notes->unsetFields.push_back(c.type->Name() + "." + key);
            continue;
        }
        SceneValueContext ctx{where + " " + c.type->Name() + "." + key, base.resolve, base.exists};
        if (auto s = reader(value, field->address(self), ctx); !s) return s;
    }
    return Ok();
}

// Runs the readers with an exists test and no resolver: plain values are really set, while a
// reference is only looked up among the collected paths. Fields that cannot be set are noted in
// this pass alone, since AttachComponents passes no notes.
Status CheckFields(PendingObject& o, Reading& r) {
    SceneValueContext check{{}, {}, [&r](std::string_view path) { return r.paths.count(std::string(path)) > 0; }};
    for (auto& c : o.components)
        if (auto s = ApplyFields(c, r.label + ": \"" + o.path + "\"", check, &r); !s) return s;
    for (auto& child : o.children)
        if (auto s = CheckFields(child, r); !s) return s;
    return Ok();
}

// Creates the objects without their components, parents before children, because a child needs its
// parent's transform. Once it has run for every root, each path in the file leads to an object.
void BuildObjects(PendingObject& o, Transform* parent, std::unordered_map<std::string, SceneObject*>& byPath) {
    Ref<SceneObject> made = SceneObject::Create(o.name, parent);
    SceneObject& object = *made;
    o.built = &object;
    byPath.emplace(o.path, &object);  // the first object of a path keeps it
    object.SetTag(o.tag);
    object.SetLayer(o.layer);
    object.transform().SetLocalPosition(o.position);
    // The four numbers in a file need not have unit length, but a rotation must.
    object.transform().SetLocalRotation(glm::normalize(o.rotation));
    object.transform().SetLocalScale(o.scale);
    if (!o.active) object.Activate(false);
    for (auto& child : o.children) BuildObjects(child, &object.transform(), byPath);
}

// Runs only when all objects exist, so a field may refer to an object further down the file. Each
// component gets its fields before it joins its object, and an object's components go before those
// of its children.
Status AttachComponents(PendingObject& o, const SceneValueContext& ctx, const std::string& label) {
    for (auto& c : o.components) {
        if (auto s = ApplyFields(c, label + ": \"" + o.path + "\"", ctx, nullptr); !s) return s;
        detail::SceneObjectAccess::AttachComponent(*o.built, std::move(c.made), *c.type);
    }
    for (auto& child : o.children)
        if (auto s = AttachComponents(child, ctx, label); !s) return s;
    return Ok();
}

void Sorted(std::vector<std::string>& v) {
    // The sort is needed for more than order, as unique drops only equal neighbours: A.x, B.y, A.x
    // becomes A.x, A.x, B.y and then A.x, B.y.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

Result<SceneFileReport> SceneFileLoader::Build(std::string_view text, std::string_view label) {
    const std::string name(label);
    // With exceptions off, malformed text yields a discarded value, which the next line turns into
    // an ordinary failure.
    Json doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return Fail(name + ": not valid JSON");
    if (!doc.is_object()) return Fail(name + ": expected a JSON object");
    if (doc.value("format", std::string()) != kFormat) return Fail(name + ": not a scene file (format is not \"school-scene\")");
    // Only an integer equal to kVersion passes. A version written as 1.0 parses as a
    // floating-point number and is refused, as is a missing one.
    if (!doc.contains("version") || !doc["version"].is_number_integer() || doc["version"].get<int>() != kVersion)
        return Fail(name + ": scene file version " + (doc.contains("version") ? doc["version"].dump() : "missing") +
                    " is not the supported " + std::to_string(kVersion));
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) return Fail(name + ": \"objects\" must be an array");

    Reading reading;
    reading.label = name;
    std::vector<PendingObject> roots(objects->size());
    for (std::size_t i = 0; i < objects->size(); ++i)
        if (auto s = ReadObject((*objects)[i], "", name + ": objects[" + std::to_string(i) + "]", reading, roots[i]); !s)
            return s.failure();
    // A separate loop over the roots, since the first root may refer to an object below the last
    // one.
    for (auto& root : roots)
        if (auto s = CheckFields(root, reading); !s) return s.failure();

    std::unordered_map<std::string, SceneObject*> byPath;
    for (auto& root : roots) BuildObjects(root, nullptr, byPath);
    // The lambda holds byPath by reference, so the context must not be used after this function
    // returns.
    SceneValueContext resolve{{}, [&byPath](std::string_view path) -> SceneObject* {
                                  auto it = byPath.find(std::string(path));
                                  return it == byPath.end() ? nullptr : it->second;
                              }, {}};
    for (auto& root : roots)
        if (auto s = AttachComponents(root, resolve, name); !s) {
            // Cannot happen after the check above unless a handle's object lacks the
            // component the field wants; what was built goes again.
            for (auto& r : roots) DestroyNow(*r.built);
            return s.failure();
        }

    SceneFileReport report;
    for (auto& root : roots) report.roots.push_back(root.built);
    report.missingTypes = reading.missingTypes;
    report.unsetFields = reading.unsetFields;
    Sorted(report.unsetFields);
    report.objects = reading.objects;
    report.components = reading.components;
    for (const auto& type : report.missingTypes)
        Log::Warning(name + ": component type \"" + type + "\" is not part of this program; its entries are skipped");
    for (const auto& field : report.unsetFields)
        Log::Warning(name + ": field " + field + " cannot be set from a scene file; left at its default");
    return report;
}

Result<SceneFileReport> SceneFileLoader::BuildFile(const std::filesystem::path& file) {
    // Binary mode hands the bytes to the parser unchanged. An empty file opens without error and
    // is then refused by Build as invalid JSON.
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return Build(text.str(), file.string());
}

int SceneFileLoader::RegisterFolder(const std::filesystem::path& root) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // A missing or unreadable root sets ec, which ends the loop; files found up to then are still
    // registered.
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == kSceneFileExtension) files.push_back(it->path());
    if (ec) Log::Error("Scene folder " + root.string() + " cannot be read: " + ec.message());
    // Directory order is unspecified. Sorting makes it predictable which file a bare name finds
    // when two folders hold files of the same name, because the earlier registration wins.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string relative = file.lexically_relative(root).generic_string();
        // Captures the path by value, as the builder outlives this loop, and reads the file afresh
        // on every load. The objects land in the new scene because LoadNow marks it as the one
        // being built.
        Scenes::Builder builder = [file](Scene&) {
            if (auto built = BuildFile(file); !built) Log::Error("Scene file refused: " + built.error());
        };
        Scenes::Register(relative, builder);
        // The extension has 6 characters, so "Scenes/School/Library.scene" with 27 is cut to the
        // 21 of "Scenes/School/Library".
        Scenes::Register(relative.substr(0, relative.size() - kSceneFileExtension.size()), builder);
    }
    // Counts files, not registrations, of which each file has two.
    return static_cast<int>(files.size());
}

}  // namespace engine
