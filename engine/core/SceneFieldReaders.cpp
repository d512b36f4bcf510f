/*
 * Maps each C++ field type to the function that reads JSON into it; the table fills with common
 * types on first use, and AddReader extends it.
 */
#include "engine/core/SceneFieldReaders.h"

#include <unordered_map>

namespace engine {

namespace {
using Table = std::unordered_map<std::type_index, SceneFieldReaders::Reader>;

template <class... T>
void AddAll(Table& table) {
    ((table[typeid(T)] = [](const data::Json& json, void* field, const SceneValueContext& ctx) {
         // The cast is unchecked: field must point to a T, the type the reader was found under.
         return ReadSceneValue(json, *static_cast<T*>(field), ctx);
     }),
     ...);
}

// The types every scene file may use, known before any component names its own.
Table& TheTable() {
    // Built on first call, so registrations made during static initialisation find it ready
    // whichever file runs first.
    static Table table = [] {
        Table t;
        AddAll<bool, int8_t, int16_t, int32_t, int64_t, uint8_t, uint16_t, uint32_t, uint64_t, float, double,
               std::string, glm::vec2, glm::vec3, glm::vec4, glm::quat, Ref<SceneObject>, Ref<Transform>>(t);
        AddAll<std::vector<bool>, std::vector<int32_t>, std::vector<float>, std::vector<std::string>,
               std::vector<glm::vec3>, std::vector<Ref<SceneObject>>, std::vector<Ref<Transform>>>(t);
        return t;
    }();
    return table;
}
}  // namespace

SceneFieldReaders::Reader SceneFieldReaders::Find(std::type_index type) {
    const Table& table = TheTable();
    auto it = table.find(type);
    return it == table.end() ? nullptr : it->second;
}

// Registering a type again just overwrites its entry.
void SceneFieldReaders::AddReader(std::type_index type, Reader reader) { TheTable()[type] = reader; }

}  // namespace engine
