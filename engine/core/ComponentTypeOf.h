#pragma once
// How a C++ component type becomes a registered ComponentType: which per-frame callbacks it
// overrides, its execution order, its lookup key, how it is copied and made. Only templates,
// which ComponentType::Of<T> and ENGINE_COMPONENT (ComponentType.h) reach. Component.h
// includes it once Component is complete; include Component.h, not this.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/core/ComponentType.h"
#include "engine/core/Fields.h"

namespace engine::detail {

// Tells which per-frame callbacks a component type overrides: a derived class may name the
// protected callbacks, and a pointer to one has the type of the class that declared it.
// Where the override cannot be seen (a private override, a final class) the callback is
// assumed overridden; the base version then takes the component off the list on its first call.
template <class T>
struct CallbackProbe : T {
#define ENGINE_CALLBACK_BIT_(Callback, Bit)                                                              \
    if constexpr (requires { &CallbackProbe::Callback; }) {                                            \
        seen |= Bit;                                                                                      \
        if constexpr (!std::is_same_v<decltype(&CallbackProbe::Callback), void (Component::*)()>) bits |= Bit; \
    } else {                                                                                              \
        bits |= Bit;                                                                                      \
    }
    static constexpr uint8_t Bits() {
        uint8_t bits = 0, seen = 0;
        ENGINE_CALLBACK_BIT_(OnFirstFrame, kCallsFirstFrame)
        ENGINE_CALLBACK_BIT_(OnPhysicsStep, kCallsPhysicsStep)
        ENGINE_CALLBACK_BIT_(OnFrame, kCallsFrame)
        ENGINE_CALLBACK_BIT_(OnLateFrame, kCallsLateFrame)
        (void)seen;
        return bits;
    }
    static constexpr uint8_t Seen() {
        uint8_t bits = 0, seen = 0;
        ENGINE_CALLBACK_BIT_(OnFirstFrame, kCallsFirstFrame)
        ENGINE_CALLBACK_BIT_(OnPhysicsStep, kCallsPhysicsStep)
        ENGINE_CALLBACK_BIT_(OnFrame, kCallsFrame)
        ENGINE_CALLBACK_BIT_(OnLateFrame, kCallsLateFrame)
        (void)bits;
        return seen;
    }
#undef ENGINE_CALLBACK_BIT_
};

template <class T>
constexpr uint8_t CallbacksOf() {
    if constexpr (std::is_final_v<T>)
        return kCallsAll;
    else
        return CallbackProbe<T>::Bits();
}

template <class T>
constexpr uint8_t SeenCallbacksOf() {
    if constexpr (std::is_final_v<T>)
        return 0;
    else
        return CallbackProbe<T>::Seen();
}

// A component type runs its per-frame callbacks before types of a higher order (default 0)
// when it declares `static constexpr int kExecutionOrder = ...;`.
template <class T>
constexpr int32_t ExecutionOrderOf() {
    if constexpr (requires { T::kExecutionOrder; })
        return static_cast<int32_t>(T::kExecutionOrder);
    else
        return 0;
}

template <class T>
const void* IsKindOf(const Component& c) {
    if constexpr (std::is_base_of_v<T, Component>)
        return static_cast<const T*>(&c);
    else {
        static_assert(std::is_polymorphic_v<T>, "look up components by a component type or an interface with virtual functions");
        return dynamic_cast<const T*>(&c);
    }
}

template <class T>
uint32_t KeyOf() {
    static const uint32_t key = NewLookupKey(&IsKindOf<T>);
    return key;
}

// The component as T, once the registry said it is one (key is T's lookup key). An interface
// part is found at the offset the registry learnt for the component's type.
template <class T>
T* ComponentAs(Component* c, uint32_t key) {
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(c);
    else
        return static_cast<T*>(static_cast<void*>(reinterpret_cast<char*>(c) + c->Type().OffsetOf(key)));
}

// Shared records that hold handles are not shared by a copy: it gets its own record, made
// while the copy is being tracked, so the handles inside point into the copied hierarchy.
template <class T>
void RenewSharedHandles(T& copy) {
    ForEachField(copy, [](std::string_view, auto& field) {
        using F = std::remove_cvref_t<decltype(field)>;
        if constexpr (IsSharedPtr<F>::value) {
            using E = typename F::element_type;
            if constexpr (HoldsHandles<F>() && std::is_copy_constructible_v<E> && !std::is_const_v<E>) {
                // A record of a derived type stays shared rather than being cut down to E.
                bool exact = static_cast<bool>(field);
                if constexpr (std::is_polymorphic_v<E>) exact = exact && typeid(*field) == typeid(E);
                if (exact) field = std::make_shared<E>(*field);
            }
        }
    });
}

template <class T>
std::unique_ptr<Component> CopyByType(const Component& original) {
    auto copy = std::make_unique<T>(static_cast<const T&>(original));
    if constexpr (HasFields<T>) RenewSharedHandles(*copy);
    return copy;
}

template <class T>
const ComponentType& MakeComponentType() {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    ComponentTypeInit init{};
    if constexpr (requires { EngineComponentName(std::type_identity<T>{}); }) {
        init.name = std::string(EngineComponentName(std::type_identity<T>{}));
        init.named = true;
    } else {
        init.name = ReadableTypeName(typeid(T));
    }
    init.cppType = &typeid(T);
    init.key = KeyOf<T>();
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        init.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>) init.copy = &CopyByType<T>;
    init.self = [](Component& c) -> void* { return static_cast<T*>(&c); };
    init.fields = FieldsOf<T>();
    init.callbacks = CallbacksOf<T>();
    init.seenCallbacks = SeenCallbacksOf<T>();
    init.order = ExecutionOrderOf<T>();
    return AddComponentType(std::move(init));
}

}  // namespace engine::detail
