#pragma once
// JSON form of records: one object per record, keys are the field names in field order,
// written without white space. Reading ignores unknown keys, keeps defaults for absent ones
// and refuses a value of the wrong type (as a failure value, never an exception).

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Result.h"
#include "engine/data/Record.h"

namespace engine::data {

using Json = nlohmann::ordered_json;

template <class T>
Json ToJsonValue(const T& value);
template <class T>
Status FromJsonValue(const Json& json, T& into);

namespace detail {

// A float goes through its shortest decimal text, so 0.1f is written as 0.1 rather than as
// the double nearest to the float (0.10000000149011612), and reads back as the same float.
inline double FloatForJson(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    double widened = 0;
    std::from_chars(buffer, end, widened);
    return widened;
}

inline std::string JsonTypeName(const Json& json) { return json.type_name(); }

template <class T>
Status ReadJson(const Json& json, T& into, const std::string& where);

template <class T>
Status ReadJsonNumber(const Json& json, T& into, const std::string& where) {
    if constexpr (std::is_floating_point_v<T>) {
        if (!json.is_number()) return Fail(where + ": expected a number, got " + JsonTypeName(json));
        static_assert(std::numeric_limits<T>::is_iec559);
        // A number beyond the field's range would become infinity, which JSON cannot write
        // back (it comes out as null); it is refused like an integer out of range.
        const T value = static_cast<T>(json.get<double>());
        if (!std::isfinite(value)) return Fail(where + ": number out of range");
        into = value;
        return Ok();
    } else {
        if (json.is_number_integer()) {
            if (json.is_number_unsigned()) {
                auto v = json.get<std::uint64_t>();
                if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                    return Fail(where + ": number out of range");
                into = static_cast<T>(v);
                return Ok();
            }
            auto v = json.get<std::int64_t>();
            if (!std::in_range<T>(v)) return Fail(where + ": number out of range");
            into = static_cast<T>(v);
            return Ok();
        }
        if (json.is_number_float()) {
            // 5.0 is a whole number written the long way; 5.5 is not an integer. The upper
            // bound is 2^digits, one past the largest value: the largest 64-bit values round up
            // to it as doubles, and converting that back would be undefined.
            double v = json.get<double>();
            const double end = std::ldexp(1.0, std::numeric_limits<T>::digits);
            if (std::trunc(v) != v || !(v >= static_cast<double>(std::numeric_limits<T>::min())) || !(v < end))
                return Fail(where + ": expected an integer");
            into = static_cast<T>(v);
            return Ok();
        }
        return Fail(where + ": expected an integer, got " + JsonTypeName(json));
    }
}

template <class T>
Status ReadJson(const Json& json, T& into, const std::string& where) {
    if constexpr (OptionalField<T>) {
        if (json.is_null()) { into.reset(); return Ok(); }
        typename T::value_type item{};
        if (auto s = ReadJson(json, item, where); !s) return s;
        into = std::move(item);
        return Ok();
    } else if constexpr (SharedField<T>) {
        if (json.is_null()) { into.reset(); return Ok(); }
        auto item = std::make_shared<typename T::element_type>();
        if (auto s = ReadJson(json, *item, where); !s) return s;
        into = std::move(item);
        return Ok();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean()) return Fail(where + ": expected true or false, got " + JsonTypeName(json));
        into = json.get<bool>();
        return Ok();
    } else if constexpr (std::is_arithmetic_v<T>) {
        return ReadJsonNumber(json, into, where);
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (NamedEnum<T>) {
            if (json.is_string()) {
                auto value = EnumFromName<T>(json.get_ref<const std::string&>());
                if (!value) return Fail(where + ": unknown name \"" + json.get<std::string>() + "\"");
                into = *value;
                return Ok();
            }
        }
        std::underlying_type_t<T> raw{};
        if (auto s = ReadJsonNumber(json, raw, where); !s) return s;
        into = static_cast<T>(raw);
        return Ok();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!json.is_string()) return Fail(where + ": expected a string, got " + JsonTypeName(json));
        into = json.get_ref<const std::string&>();
        return Ok();
    } else if constexpr (VectorField<T>) {
        if (!json.is_array()) return Fail(where + ": expected an array, got " + JsonTypeName(json));
        T items;
        items.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) {
            typename T::value_type item{};
            if (auto s = ReadJson(json[i], item, where + "[" + std::to_string(i) + "]"); !s) return s;
            items.push_back(std::move(item));
        }
        into = std::move(items);
        return Ok();
    } else if constexpr (Record<T>) {
        if (!json.is_object()) return Fail(where + ": expected an object, got " + JsonTypeName(json));
        Status status;
        ForEachField(into, [&](std::string_view name, auto& field) {
            if (!status) return;
            auto found = json.find(name);
            // A null for a field that cannot be absent (a service sends null for an empty
            // column) leaves the default in place instead of refusing the whole record.
            if (found == json.end()) return;
            using Field = std::remove_cvref_t<decltype(field)>;
            if (found->is_null() && !OptionalField<Field> && !SharedField<Field>) return;
            status = ReadJson(*found, field, where.empty() ? std::string(name) : where + "." + std::string(name));
        });
        return status;
    } else {
        static_assert(sizeof(T) == 0, "field type has no JSON form");
    }
}

template <class T>
Json WriteJson(const T& value) {
    if constexpr (OptionalField<T> || SharedField<T>) {
        return value ? WriteJson(*value) : Json(nullptr);
    } else if constexpr (std::is_same_v<T, float>) {
        return Json(FloatForJson(value));
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
        return Json(value);
    } else if constexpr (std::is_enum_v<T>) {
        return Json(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (VectorField<T>) {
        Json array = Json::array();
        for (const auto& item : value) array.push_back(WriteJson(static_cast<const typename T::value_type&>(item)));
        return array;
    } else if constexpr (Record<T>) {
        Json object = Json::object();
        ForEachField(value, [&](std::string_view name, const auto& field) {
            object[std::string(name)] = WriteJson(field);
        });
        return object;
    } else {
        static_assert(sizeof(T) == 0, "field type has no JSON form");
    }
}

}  // namespace detail

template <class T>
Json ToJsonValue(const T& value) {
    return detail::WriteJson(value);
}

template <class T>
Status FromJsonValue(const Json& json, T& into) {
    return detail::ReadJson(json, into, std::string());
}

// Compact JSON of a record (or of any supported field type). Invalid UTF-8 in texts is
// written as U+FFFD rather than failing the whole record.
template <class T>
std::string ToJson(const T& value) {
    return ToJsonValue(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reads `text` into `into`; on failure `into` may be partly filled.
template <class T>
Status FromJson(std::string_view text, T& into) {
    Json json = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return Fail("not valid JSON");
    return FromJsonValue(json, into);
}

// A record read from `text`, starting from a default-constructed one.
template <class T>
Result<T> FromJson(std::string_view text) {
    T value{};
    if (auto status = FromJson(text, value); !status) return status.failure();
    return value;
}

}  // namespace engine::data

// Lets records sit inside hand-built nlohmann documents: j["score"] = score; j.get<Score>().
// Reading through get<>() throws nlohmann's type_error on a wrong value, as the library's
// own conversions do; product code reads with FromJson/FromJsonValue instead.
namespace nlohmann {
template <engine::data::Record T>
struct adl_serializer<T, void> {
    template <class BasicJson>
    static void to_json(BasicJson& json, const T& value) {
        json = BasicJson(engine::data::ToJsonValue(value));
    }
    template <class BasicJson>
    static void from_json(const BasicJson& json, T& value) {
        auto status = engine::data::FromJsonValue(engine::data::Json(json), value);
        if (!status) throw nlohmann::detail::type_error::create(302, status.error(), &json);
    }
};
}  // namespace nlohmann
