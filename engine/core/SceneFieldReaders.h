#pragma once
// How a scene file's values reach component fields. The component registry knows each field's
// name and exact C++ type (Fields.h); this table knows, per C++ type, how to read a JSON value
// into a member of that type. Plain values go through the records' own JSON reading
// (engine/data/Json.h), so a number, a text or an enumeration reads the same in a scene file
// as in a record. Handles are written as paths to objects of the same file:
//
//   "target":  {"object": "Archery Field/Target/Centre"}                  // Ref<SceneObject>
//   "camera":  {"object": "Cameras/Follow", "component": "Camera"}        // Ref<SomeComponent>
//   "groups":  [{"object": "Spawns/Library/Group 1"}, ...]                // list of handles
//
// Common types are known from the start (numbers, texts, vectors, rotations, handles to scene
// objects and transforms, lists of them). A component whose field has another type (a handle
// to a component of its own kind, a nested record) names it once, beside its ENGINE_COMPONENT:
//
//   ENGINE_SCENE_FIELD_TYPES(engine::Ref<BowScript>, std::vector<SceneList>);

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Json.h"

namespace engine {

// What reading a value needs besides the JSON: where it is (for messages) and, once the
// file's objects exist, the object a path names. Before that (while the file is checked)
// `resolve` is empty and handles are only checked to name an object of the file.
struct SceneValueContext {
    std::string where;
    std::function<SceneObject*(std::string_view path)> resolve;   // null: checking only
    std::function<bool(std::string_view path)> exists;            // a path of the file
};

namespace detail {
template <class T> struct RefTarget { using type = void; };
template <class T> struct RefTarget<Ref<T>> { using type = T; };

inline Status ReadHandlePath(const data::Json& json, const SceneValueContext& ctx, std::string& path,
                             std::string& component) {
    if (json.is_null()) return Ok();
    if (!json.is_object() || !json.contains("object") || !json["object"].is_string())
        return Fail(ctx.where + ": expected a reference {\"object\": \"path\"}");
    path = json["object"].get<std::string>();
    if (auto c = json.find("component"); c != json.end()) {
        if (!c->is_string()) return Fail(ctx.where + ": \"component\" must be a type name");
        component = c->get<std::string>();
    }
    if (ctx.exists && !ctx.exists(path)) return Fail(ctx.where + ": no object \"" + path + "\" in this file");
    return Ok();
}
}  // namespace detail

// Reads `json` into `into`; handles are resolved through the context.
template <class T>
Status ReadSceneValue(const data::Json& json, T& into, const SceneValueContext& ctx) {
    if constexpr (detail::IsRef<T>::value) {
        using Target = typename detail::RefTarget<T>::type;
        std::string path, component;
        if (auto s = detail::ReadHandlePath(json, ctx, path, component); !s) return s;
        if (path.empty() || !ctx.resolve) return Ok();
        SceneObject* object = ctx.resolve(path);
        if (!object) return Fail(ctx.where + ": no object \"" + path + "\"");
        if constexpr (std::is_same_v<Target, SceneObject>) {
            into = T(object);
        } else if constexpr (std::is_same_v<Target, Transform>) {
            into = T(&object->transform());
        } else {
            Target* found = object->Find<Target>();
            if (!found) return Fail(ctx.where + ": \"" + path + "\" has no component of the field's type");
            into = T(found);
        }
        return Ok();
    } else if constexpr (detail::IsVector<T>::value && !std::is_same_v<T, std::string>) {
        if (!json.is_array()) return Fail(ctx.where + ": expected an array");
        T items;
        items.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) {
            SceneValueContext inner{ctx.where + "[" + std::to_string(i) + "]", ctx.resolve, ctx.exists};
            typename T::value_type item{};
            if (auto s = ReadSceneValue(json[i], item, inner); !s) return s;
            items.push_back(std::move(item));
        }
        into = std::move(items);
        return Ok();
    } else if constexpr (detail::IsOptional<T>::value) {
        if (json.is_null()) { into.reset(); return Ok(); }
        typename T::value_type item{};
        if (auto s = ReadSceneValue(json, item, ctx); !s) return s;
        into = std::move(item);
        return Ok();
    } else if constexpr (std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4> ||
                         std::is_same_v<T, glm::quat>) {
        constexpr int n = std::is_same_v<T, glm::vec2> ? 2 : std::is_same_v<T, glm::vec3> ? 3 : 4;
        if (!json.is_array() || json.size() != n)
            return Fail(ctx.where + ": expected an array of " + std::to_string(n) + " numbers");
        float v[4]{};
        for (int i = 0; i < n; ++i) {
            if (!json[i].is_number()) return Fail(ctx.where + ": expected numbers");
            v[i] = json[i].get<float>();
        }
        if constexpr (std::is_same_v<T, glm::quat>) into = glm::quat(v[3], v[0], v[1], v[2]);  // written x, y, z, w
        else for (int i = 0; i < n; ++i) into[i] = v[i];
        return Ok();
    } else if constexpr (HasFields<T> && !data::Record<T>) {
        // A plain field list (not a named record): per field, handles allowed.
        if (!json.is_object()) return Fail(ctx.where + ": expected an object");
        Status status;
        ForEachField(into, [&](std::string_view name, auto& field) {
            if (!status) return;
            auto found = json.find(name);
            if (found == json.end()) return;
            status = ReadSceneValue(*found, field, {ctx.where + "." + std::string(name), ctx.resolve, ctx.exists});
        });
        return status;
    } else {
        auto s = data::FromJsonValue(json, into);
        if (!s) {
            std::string_view why = s.error();
            if (why.starts_with(": ")) why.remove_prefix(2);  // the record reader's own place is empty here
            return Fail(ctx.where + ": " + std::string(why));
        }
        return Ok();
    }
}

// The per-type table of readers.
class SceneFieldReaders {
public:
    using Reader = Status (*)(const data::Json& json, void* field, const SceneValueContext& ctx);

    template <class T>
    static bool Add() {
        AddReader(typeid(T), [](const data::Json& json, void* field, const SceneValueContext& ctx) {
            return ReadSceneValue(json, *static_cast<T*>(field), ctx);
        });
        return true;
    }
    // Null when a field of this type cannot be set from a scene file.
    static Reader Find(std::type_index type);

private:
    static void AddReader(std::type_index type, Reader reader);
};

}  // namespace engine

#define ENGINE_SCENE_FIELD_TYPE_ENTRY_(ctx, T) ::engine::SceneFieldReaders::Add<T>(),
// Makes fields of these types settable from scene files (see the top of this file).
// (Each file that sees it registers again, which changes nothing; the name only has to be
// unique within one file.)
#define ENGINE_SCENE_FIELD_TYPES(...)                                                           \
    [[maybe_unused]] static const bool ENGINE_PP_CAT_(engineSceneFieldTypes_, __COUNTER__)[] = { \
        ENGINE_PP_FOR_EACH(ENGINE_SCENE_FIELD_TYPE_ENTRY_, _, __VA_ARGS__)}
#define ENGINE_PP_CAT_(a, b) ENGINE_PP_CAT2_(a, b)
#define ENGINE_PP_CAT2_(a, b) a##b
