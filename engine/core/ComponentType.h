#pragma once
// The component registry: every component type is known once, with its name, a factory, a
// copier, its declared fields and the per-frame callbacks it overrides. A type joins on its
// first use (SceneObject::Add, CreateWith); a type declared with ENGINE_COMPONENT joins before
// main and can then be made by name:
//
//   class Rotate : public engine::Component { public: float speed = 90; ... };
//   ENGINE_COMPONENT(Rotate, speed);     // at namespace scope, in Rotate's namespace
//
// Lookups by type (Find<T>) compare registry indices: the answer for each pair of a concrete
// type and a looked-up type is worked out once and kept.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Fields.h"

namespace engine {

class Component;
class ComponentType;

namespace detail {
// The per-frame callbacks a component type overrides; only those are ever called.
enum CallbackBits : uint8_t {
    kCallsPhysicsStep = 1,
    kCallsFrame = 2,
    kCallsLateFrame = 4,
    kCallsFirstFrame = 8,
    kCallsEveryFrame = kCallsPhysicsStep | kCallsFrame | kCallsLateFrame,
    kCallsAll = kCallsEveryFrame | kCallsFirstFrame,
};

// The component as the looked-up type (as an untyped address), or null when it is not one.
using IsKind = const void* (*)(const Component&);

// Every type ever looked up (components and interfaces alike) has a dense index.
uint32_t NewLookupKey(IsKind test);
IsKind LookupTest(uint32_t key);


struct ComponentTypeInit {
    std::string name;
    const std::type_info* cppType;
    uint32_t key;
    std::unique_ptr<Component> (*create)();
    std::unique_ptr<Component> (*copy)(const Component&);
    void* (*self)(Component&);
    std::span<const Field> fields;
    uint8_t callbacks;
    uint8_t seenCallbacks;  // those of `callbacks` the probe could inspect (not guessed)
    int32_t order;
    bool named;  // the name was declared, not made up from the C++ type
};
const ComponentType& AddComponentType(ComponentTypeInit init);
std::string ReadableTypeName(const std::type_info& type);

template <class T>
const ComponentType& MakeComponentType();
}  // namespace detail

class ComponentType {
public:
    ComponentType(const ComponentType&) = delete;
    ComponentType& operator=(const ComponentType&) = delete;

    // The type for T, registering it on first use.
    template <class T>
    static const ComponentType& Of() {
        static const ComponentType& type = detail::MakeComponentType<T>();
        return type;
    }
    // A type registered under this name, or null.
    static const ComponentType* Find(std::string_view name);
    // The registered type of an object whose C++ type is `type` (typeid of the object), or null.
    static const ComponentType* ForObjectType(const std::type_info& type);
    static std::vector<const ComponentType*> All();

    const std::string& Name() const { return name_; }
    uint32_t Index() const { return key_; }

    // A new, unattached component of this type; null when it has no default constructor.
    std::unique_ptr<Component> Create() const { return create_ ? create_() : nullptr; }
    bool CanCopy() const { return copy_ != nullptr; }
    // An unattached copy of a component of this type; null when the type cannot be copied.
    std::unique_ptr<Component> CopyOf(const Component& original) const { return copy_ ? copy_(original) : nullptr; }

    std::span<const Field> Fields() const { return fields_; }
    const Field* FindField(std::string_view name) const;
    // The object the field table's addresses start from (the component as its own type).
    void* Self(Component& c) const { return self_(c); }
    // The named field of a component of this type, when it is of type V; else null.
    template <class V>
    V* FieldOf(Component& c, std::string_view name) const {
        const Field* f = FindField(name);
        return f ? f->In<V>(Self(c)) : nullptr;
    }
    // Calls visit(field, address) for each declared field of the component.
    template <class Visitor>
    void VisitFields(Component& c, Visitor&& visit) const {
        void* self = Self(c);
        for (const Field& f : fields_) visit(f, f.address(self));
    }

    uint8_t Callbacks() const { return callbacks_; }
    // The callbacks whose override (or its absence) the registry saw; the others were guessed
    // overridden (a final type, a private override).
    uint8_t SeenCallbacks() const { return seenCallbacks_; }
    int32_t ExecutionOrder() const { return order_; }

    // Whether a component of this type is a `key` (its own type, a base or an interface).
    bool Is(uint32_t key, const Component& c) const {
        if (key == key_) return true;
        if (key < answers_.size() && answers_[key].state != kUnknown) return answers_[key].state == kYes;
        return Learn(key, c);
    }
    // Where the looked-up part starts, from the component's own address; only after Is(key)
    // said yes. Fixed for a type, since the type is the component's most derived one.
    std::ptrdiff_t OffsetOf(uint32_t key) const { return key == key_ ? 0 : answers_[key].offset; }

private:
    friend const ComponentType& detail::AddComponentType(detail::ComponentTypeInit init);
    explicit ComponentType(detail::ComponentTypeInit init);
    bool Learn(uint32_t key, const Component& c) const;

    static constexpr int8_t kUnknown = 0, kYes = 1, kNo = 2;
    struct Answer {
        int8_t state = kUnknown;
        std::ptrdiff_t offset = 0;
    };

    std::string name_;
    uint32_t key_;
    std::unique_ptr<Component> (*create_)();
    std::unique_ptr<Component> (*copy_)(const Component&);
    void* (*self_)(Component&);
    std::span<const Field> fields_;
    uint8_t callbacks_;
    uint8_t seenCallbacks_;
    int32_t order_;
    mutable std::vector<Answer> answers_;  // by lookup key
};

}  // namespace engine

// Declares a component type's fields and registers it by name (see the top of this file).
#define ENGINE_COMPONENT(Type, ...)                                                             \
    [[maybe_unused]] inline constexpr std::string_view EngineComponentName(std::type_identity<Type>) { \
        return #Type;                                                                           \
    }                                                                                           \
    ENGINE_FIELDS(Type, __VA_ARGS__);                                                           \
    [[maybe_unused]] inline const ::engine::ComponentType& engineComponentType_##Type =         \
        ::engine::ComponentType::Of<Type>()
