/*
 * Keeps the tables behind component types: lookup tests by key, the types themselves, and indexes
 * by declared name and by C++ type. Registration runs through here in two steps: a type first gets
 * a key, then its filled-in ComponentTypeInit is stored and indexed. The finders read those
 * indexes and give null on a miss, while Learn fills each type's own cache of lookup answers.
 */
#include "engine/core/ComponentType.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Built on first use: types register from static initialisers of any translation unit.
struct Registry {
    // A test's position is its key, so entries must never be removed or reordered. Interfaces get
    // keys too, so this can be longer than `types`.
    std::vector<detail::IsKind> keys;
    // Held by pointer because the maps and ComponentType::Of keep addresses that must survive the
    // vector growing.
    std::vector<std::unique_ptr<ComponentType>> types;
    std::map<std::string, const ComponentType*, std::less<>> byName;
    std::unordered_map<std::type_index, const ComponentType*> byCppType;
};
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}
}  // namespace

uint32_t detail::NewLookupKey(IsKind test) {
    auto& r = TheRegistry();
    r.keys.push_back(test);
    return static_cast<uint32_t>(r.keys.size() - 1);
}

detail::IsKind detail::LookupTest(uint32_t key) { return TheRegistry().keys.at(key); }

std::string detail::ReadableTypeName(const std::type_info& type) {
    int status = 0;
    // With a null buffer the result is allocated with malloc, hence the std::free below; on
    // failure it is null, which free accepts, and the raw name is used.
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : type.name();
    std::free(readable);
    return name;
}

const ComponentType& detail::AddComponentType(ComponentTypeInit init) {
    auto& r = TheRegistry();
    // Both values are read before `init` is moved from.
    const bool named = init.named;
    const std::type_index cppType(*init.cppType);
    r.types.push_back(std::unique_ptr<ComponentType>(new ComponentType(std::move(init))));
    ComponentType& type = *r.types.back();
    r.byCppType.emplace(cppType, &type);
    // A declared name is the one files use, so two types may not share it; made-up names
    // (from the C++ type) are only for messages.
    if (named) {
        // A type that loses the name stays in `types` and `byCppType`; only Find by name misses
        // it.
        auto [it, added] = r.byName.emplace(type.Name(), &type);
        if (!added)
            Log::Error("Two component types are registered as '" + type.Name() + "'; the name keeps the first");
    }
    return type;
}

ComponentType::ComponentType(detail::ComponentTypeInit init)
    : name_(std::move(init.name)),
      key_(init.key),
      create_(init.create),
      copy_(init.copy),
      self_(init.self),
      fields_(init.fields),
      callbacks_(init.callbacks),
      seenCallbacks_(init.seenCallbacks),
      order_(init.order) {}

const ComponentType* ComponentType::Find(std::string_view name) {
    auto& r = TheRegistry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentType::ForObjectType(const std::type_info& type) {
    auto& r = TheRegistry();
    auto it = r.byCppType.find(std::type_index(type));
    return it == r.byCppType.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentType::All() {
    std::vector<const ComponentType*> out;
    for (const auto& t : TheRegistry().types) out.push_back(t.get());
    return out;
}

const Field* ComponentType::FindField(std::string_view name) const {
    for (const Field& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

bool ComponentType::Learn(uint32_t key, const Component& c) const {
    const void* part = detail::LookupTest(key)(c);
    // Key 5 on an empty cache makes six slots; 0 to 4 stay kUnknown until asked for.
    if (answers_.size() <= key) answers_.resize(key + 1);
    answers_[key].state = part ? kYes : kNo;
    // Measured from the Component part, the same address ComponentAs adds it back to.
    if (part) answers_[key].offset = static_cast<const char*>(part) - reinterpret_cast<const char*>(&c);
    return part != nullptr;
}

}  // namespace engine
