#pragma once
// Field lists of plain record types, declared once and read by both the JSON and the XML
// forms, so the two can never disagree about names or order.
//
//   namespace school {
//   enum class Kind { Small, Large };
//   ENGINE_ENUM_NAMES(Kind, {Kind::Small, "Small"}, {Kind::Large, "Large"});
//   struct Entry { std::string name; int32_t score = 0; Kind kind = Kind::Small; };
//   ENGINE_RECORD(Entry, name, score, kind);
//   }
//
// Both macros go at namespace scope in the namespace of the type (they are found by
// argument-dependent lookup). ENGINE_ENUM(Kind, Small, Large) is the short form when every
// name is the enumerator's own. ENGINE_RECORD_NAMED(Type, "ElementName", fields...) gives the
// record another element name in XML.
//
// Supported field types: bool, integers (int32_t, int64_t, ...), float, double, std::string,
// enumerations, nested records, std::vector<T>, std::optional<T> and std::shared_ptr<T> of any
// of these (empty optionals and null pointers are "absent").

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Fields.h"

// --- records ---------------------------------------------------------------------------------
// The field list is the engine's one field declaration (engine/core/Fields.h); a record adds
// its element name.
#define ENGINE_RECORD_NAMED(Type, Name, ...)                                                     \
    [[maybe_unused]] inline constexpr std::string_view EngineRecordName(std::type_identity<Type>) { \
        return Name;                                                                             \
    }                                                                                            \
    ENGINE_FIELDS(Type, __VA_ARGS__)

#define ENGINE_RECORD(Type, ...) ENGINE_RECORD_NAMED(Type, #Type, __VA_ARGS__)

// --- enumeration names ----------------------------------------------------------------------
#define ENGINE_ENUM_NAMES(Enum, ...)                                                            \
    [[maybe_unused]] inline std::span<const ::engine::data::EnumName<Enum>> EngineEnumNames(    \
        std::type_identity<Enum>) {                                                             \
        static constexpr ::engine::data::EnumName<Enum> names[] = {__VA_ARGS__};                \
        return names;                                                                           \
    }                                                                                           \
    [[maybe_unused]] inline constexpr std::string_view EngineEnumTypeName(std::type_identity<Enum>) { \
        return #Enum;                                                                           \
    }                                                                                           \
    static_assert(true)

#define ENGINE_ENUM_ENTRY_(Enum, value) {Enum::value, #value},
#define ENGINE_ENUM(Enum, ...) ENGINE_ENUM_NAMES(Enum, ENGINE_PP_FOR_EACH(ENGINE_ENUM_ENTRY_, Enum, __VA_ARGS__))

namespace engine::data {

template <class E>
struct EnumName {
    E value;
    std::string_view name;
};

// A type declared with ENGINE_RECORD / ENGINE_RECORD_NAMED.
template <class T>
concept Record = requires { EngineRecordName(std::type_identity<T>{}); };

// An enumeration whose names were declared with ENGINE_ENUM_NAMES / ENGINE_ENUM.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EngineEnumNames(std::type_identity<E>{}); };

// The element name of a record in XML (the type name as written in the macro by default).
template <Record T>
constexpr std::string_view RecordName() {
    return EngineRecordName(std::type_identity<T>{});
}

// Calls visit(name, field) for every declared field, in declaration order. The field is a
// mutable reference for a mutable record and a const one for a const record.
template <class T, class Visitor>
    requires Record<std::remove_const_t<T>>
void ForEachField(T& record, Visitor&& visit) {
    ::engine::ForEachField(record, visit);
}

template <NamedEnum E>
std::span<const EnumName<E>> EnumNames() {
    return EngineEnumNames(std::type_identity<E>{});
}

template <NamedEnum E>
constexpr std::string_view EnumTypeName() {
    return EngineEnumTypeName(std::type_identity<E>{});
}

// The declared name of a value; nothing for a value that has no name.
template <NamedEnum E>
std::optional<std::string_view> EnumToName(E value) {
    for (const auto& entry : EnumNames<E>())
        if (entry.value == value) return entry.name;
    return std::nullopt;
}

// The value of a declared name (exact spelling); nothing for an unknown name.
template <NamedEnum E>
std::optional<E> EnumFromName(std::string_view name) {
    for (const auto& entry : EnumNames<E>())
        if (entry.name == name) return entry.value;
    return std::nullopt;
}

// What a member holds, told by the same traits the field lists use.
template <class T> concept VectorField = engine::detail::IsVector<T>::value;
template <class T> concept OptionalField = engine::detail::IsOptional<T>::value;
template <class T> concept SharedField = engine::detail::IsSharedPtr<T>::value;
template <class T> concept IntegerField = std::is_integral_v<T> && !std::is_same_v<T, bool>;

}  // namespace engine::data
