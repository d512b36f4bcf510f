#pragma once
// The one way a type names its fields. A field list is written once, at namespace scope in the
// type's namespace, and everything that reads or writes fields by name goes through it: the
// JSON and XML record forms (engine/data/Record.h), component copies and lookups by name
// (ComponentType.h), state-action settings (engine/fsm) and, later, synchronized network
// variables and scene descriptions.
//
//   struct Entry { std::string name; int32_t score = 0; };
//   ENGINE_FIELDS(Entry, name, score);
//
// Fields are public data members (they may be declared in a base class). At compile time
// ForEachField(object, visit) calls visit(name, member) in declaration order; at run time
// FieldsOf<T>() is a table of Field entries with the name, the kind of value and a typed way
// to reach the member of a given object.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// --- preprocessor iteration (C++20 __VA_OPT__, up to 256 fields) ---------------------------
#define ENGINE_PP_PARENS ()
#define ENGINE_PP_EXPAND(...) ENGINE_PP_EXPAND4(ENGINE_PP_EXPAND4(ENGINE_PP_EXPAND4(ENGINE_PP_EXPAND4(__VA_ARGS__))))
#define ENGINE_PP_EXPAND4(...) ENGINE_PP_EXPAND3(ENGINE_PP_EXPAND3(ENGINE_PP_EXPAND3(ENGINE_PP_EXPAND3(__VA_ARGS__))))
#define ENGINE_PP_EXPAND3(...) ENGINE_PP_EXPAND2(ENGINE_PP_EXPAND2(ENGINE_PP_EXPAND2(ENGINE_PP_EXPAND2(__VA_ARGS__))))
#define ENGINE_PP_EXPAND2(...) ENGINE_PP_EXPAND1(ENGINE_PP_EXPAND1(ENGINE_PP_EXPAND1(ENGINE_PP_EXPAND1(__VA_ARGS__))))
#define ENGINE_PP_EXPAND1(...) __VA_ARGS__
#define ENGINE_PP_FOR_EACH(macro, ctx, ...) \
    __VA_OPT__(ENGINE_PP_EXPAND(ENGINE_PP_FOR_EACH_STEP(macro, ctx, __VA_ARGS__)))
#define ENGINE_PP_FOR_EACH_STEP(macro, ctx, first, ...) \
    macro(ctx, first) __VA_OPT__(ENGINE_PP_FOR_EACH_AGAIN ENGINE_PP_PARENS(macro, ctx, __VA_ARGS__))
#define ENGINE_PP_FOR_EACH_AGAIN() ENGINE_PP_FOR_EACH_STEP

#define ENGINE_FIELD_ENTRY_(Type, field) ::engine::detail::FieldEntryOf(std::string_view(#field), &Type::field),

// Declares the fields of Type, in order. Found by argument-dependent lookup.
#define ENGINE_FIELDS(Type, ...)                                                             \
    [[maybe_unused]] inline constexpr auto EngineFieldList(std::type_identity<Type>) {       \
        return std::tuple{ENGINE_PP_FOR_EACH(ENGINE_FIELD_ENTRY_, Type, __VA_ARGS__)};       \
    }                                                                                        \
    static_assert(true)

namespace engine {

template <class T>
class Ref;

namespace detail {
template <class M>
struct FieldEntry {
    std::string_view name;
    M pointer;
};
template <class M>
constexpr FieldEntry<M> FieldEntryOf(std::string_view name, M pointer) {
    return {name, pointer};
}

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type {};

template <class M>
struct MemberOf;
template <class C, class V>
struct MemberOf<V C::*> {
    using Value = V;
};
}  // namespace detail

// A type with an ENGINE_FIELDS list.
template <class T>
concept HasFields = requires { EngineFieldList(std::type_identity<T>{}); };

// Calls visit(name, member) for every declared field, in declaration order. The member is a
// mutable reference for a mutable object and a const one for a const object.
template <class T, class Visitor>
    requires HasFields<std::remove_const_t<T>>
void ForEachField(T& object, Visitor&& visit) {
    static constexpr auto list = EngineFieldList(std::type_identity<std::remove_const_t<T>>{});
    std::apply([&](const auto&... entry) { (visit(entry.name, object.*(entry.pointer)), ...); }, list);
}

// What a field holds, for code that handles fields without knowing their C++ type.
enum class FieldType : uint8_t {
    Bool, Integer, Real, Text, Enum,
    Vector,    // glm::vec2, vec3, vec4
    Rotation,  // glm::quat
    Handle,    // Ref<T>
    Record,    // a type with a field list of its own
    List,      // std::vector<T>
    Optional,  // std::optional<T>
    Shared,    // std::shared_ptr<T>
    Other,
};

template <class V>
constexpr FieldType FieldTypeOf() {
    if constexpr (std::is_same_v<V, bool>) return FieldType::Bool;
    else if constexpr (std::is_integral_v<V>) return FieldType::Integer;
    else if constexpr (std::is_floating_point_v<V>) return FieldType::Real;
    else if constexpr (std::is_same_v<V, std::string>) return FieldType::Text;
    else if constexpr (std::is_enum_v<V>) return FieldType::Enum;
    else if constexpr (std::is_same_v<V, glm::vec2> || std::is_same_v<V, glm::vec3> || std::is_same_v<V, glm::vec4>)
        return FieldType::Vector;
    else if constexpr (std::is_same_v<V, glm::quat>) return FieldType::Rotation;
    else if constexpr (detail::IsRef<V>::value) return FieldType::Handle;
    else if constexpr (detail::IsVector<V>::value) return FieldType::List;
    else if constexpr (detail::IsOptional<V>::value) return FieldType::Optional;
    else if constexpr (detail::IsSharedPtr<V>::value) return FieldType::Shared;
    else if constexpr (HasFields<V>) return FieldType::Record;
    else return FieldType::Other;
}

// True where a value of type V holds a handle somewhere inside (directly, in a list, an
// optional, a shared record or a nested record's fields).
template <class V>
constexpr bool HoldsHandles();

namespace detail {
template <class T, std::size_t... I>
constexpr bool AnyFieldHoldsHandles(std::index_sequence<I...>) {
    using List = decltype(EngineFieldList(std::type_identity<T>{}));
    return (HoldsHandles<typename MemberOf<decltype(std::tuple_element_t<I, List>::pointer)>::Value>() || ...);
}
}  // namespace detail

template <class V>
constexpr bool HoldsHandles() {
    if constexpr (detail::IsRef<V>::value) return true;
    else if constexpr (detail::IsVector<V>::value || detail::IsOptional<V>::value) return HoldsHandles<typename V::value_type>();
    else if constexpr (detail::IsSharedPtr<V>::value) return HoldsHandles<typename V::element_type>();
    else if constexpr (HasFields<V>) {
        using List = decltype(EngineFieldList(std::type_identity<V>{}));
        return detail::AnyFieldHoldsHandles<V>(std::make_index_sequence<std::tuple_size_v<List>>{});
    } else return false;
}

// One declared field, for use at run time.
struct Field {
    std::string_view name;
    FieldType type;
    std::type_index valueType;       // the member's exact C++ type
    void* (*address)(void* owner);   // owner points to the declaring type (or one derived from it)

    // The member of `owner` when it is of type V, else null.
    template <class V>
    V* In(void* owner) const {
        return valueType == std::type_index(typeid(V)) ? static_cast<V*>(address(owner)) : nullptr;
    }
    template <class V>
    std::optional<V> Get(void* owner) const {
        if (V* v = In<V>(owner)) return *v;
        return std::nullopt;
    }
    // False (and nothing changes) when the field is not of type V.
    template <class V>
    bool Set(void* owner, V value) const {
        V* v = In<V>(owner);
        if (!v) return false;
        *v = std::move(value);
        return true;
    }
};

namespace detail {
template <class T, auto Pointer>
void* FieldAddress(void* owner) {
    return static_cast<void*>(&(static_cast<T*>(owner)->*Pointer));
}

template <class T, std::size_t... I>
std::vector<Field> MakeFieldTable(std::index_sequence<I...>) {
    static constexpr auto list = EngineFieldList(std::type_identity<T>{});
    return {Field{std::get<I>(list).name,
                  FieldTypeOf<typename MemberOf<decltype(std::get<I>(list).pointer)>::Value>(),
                  std::type_index(typeid(typename MemberOf<decltype(std::get<I>(list).pointer)>::Value)),
                  &FieldAddress<T, std::get<I>(list).pointer>}...};
}
}  // namespace detail

// The declared fields of T as a table; empty for a type without a field list.
template <class T>
std::span<const Field> FieldsOf() {
    if constexpr (HasFields<T>) {
        using List = decltype(EngineFieldList(std::type_identity<T>{}));
        static const std::vector<Field> table = detail::MakeFieldTable<T>(std::make_index_sequence<std::tuple_size_v<List>>{});
        return table;
    } else {
        return {};
    }
}

}  // namespace engine
