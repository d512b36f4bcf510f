/*
 * Converts one JSON setting of a graph and stores it in the action member that a FieldInfo points
 * to. ApplySetting() picks the C++ type from the field's kind; most settings are then sorted into
 * none, variable or literal and checked against that type. Events and enumerations have readers of
 * their own. Failures travel back up as messages, and the member is written only once the whole
 * setting has been converted, so a failed setting leaves it as it was.
 */
#include "engine/fsm/FieldBinder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/fsm/Graph.h"

namespace engine::fsm::detail {

namespace {

using nlohmann::json;

// `literal` points into the JSON given to Classify(), so a Setting must not outlive that JSON. It
// is null unless the kind is Literal.
struct Setting {
    enum class Kind { None, Variable, Literal } kind = Kind::None;
    std::string variable;
    const json* literal = nullptr;
};

Result<Setting> Classify(const json& s) {
    if (s.is_null()) return Setting{};
    if (s.is_string()) {
        const auto& text = s.get_ref<const std::string&>();
        // An empty string skips the prefix test and counts as a literal, not as none.
        if (!text.empty() && text[0] == '$') {
            if (text.size() == 1) return Fail("\"$\" names no variable");
            return Setting{Setting::Kind::Variable, text.substr(1), nullptr};
        }
        return Setting{Setting::Kind::Literal, {}, &s};
    }
    if (s.is_object()) {
        // The size test refuses mixed objects: {"var": "a", "value": 1} matches neither form and
        // ends in the failure below.
        if (s.size() == 1 && s.contains("var")) {
            const json& name = s["var"];
            if (!name.is_string() || name.get_ref<const std::string&>().empty())
                return Fail("\"var\" must be a variable name");
            return Setting{Setting::Kind::Variable, name.get<std::string>(), nullptr};
        }
        // The wrapped value is not classified again, so {"value": "$score"} is the text "$score",
        // while a bare "$score" is the variable "score".
        if (s.size() == 1 && s.contains("value")) return Setting{Setting::Kind::Literal, {}, &s["value"]};
        return Fail("a setting object holds exactly one of \"var\" or \"value\"");
    }
    return Setting{Setting::Kind::Literal, {}, &s};
}

std::string Got(const json& value) { return std::string(value.type_name()); }

// Converts without coercion between kinds: an int field refuses 3.0 and a text field refuses 3,
// but a float field takes 3. Kinds outside text, int, float and bool have no literal form and fail
// for every value.
template <VarKind K>
Result<KindType<K>> Literal(const json& v) {
    const std::string wants = "takes " + std::string(KindName(K));
    if constexpr (K == VarKind::Text) {
        if (v.is_string()) return v.get<std::string>();
    } else if constexpr (K == VarKind::Int) {
        // Must come before the signed case, because is_number_integer() is also true for unsigned
        // values. Reading 18446744073709551615 as int64_t would give -1, which passes the range
        // check.
        if (v.is_number_unsigned()) {
            if (v.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max())) return int32_t(v.get<uint64_t>());
            return Fail(v.dump() + " is out of the int range");
        }
        if (v.is_number_integer()) {
            int64_t n = v.get<int64_t>();
            if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) return int32_t(n);
            return Fail(v.dump() + " is out of the int range");
        }
    } else if constexpr (K == VarKind::Float) {
        if (v.is_number()) {
            double d = v.get<double>();
            // Checked as a double before narrowing: 1e39 is beyond the largest float, about
            // 3.4e38, and is refused, while 0.1 is only rounded.
            if (std::fabs(d) > double(std::numeric_limits<float>::max())) return Fail(v.dump() + " is out of the float range");
            return float(d);
        }
    } else if constexpr (K == VarKind::Bool) {
        if (v.is_boolean()) return v.get<bool>();
    } else {
        return Fail("a " + std::string(KindName(K)) + " field takes a variable (\"$name\") or null");
    }
    return Fail("wrong type: the field " + wants + ", got " + Got(v));
}

template <VarKind K>
Result<Param<K>> MakeParam(const json& s, const BindContext& context) {
    auto setting = Classify(s);
    if (!setting) return setting.failure();
    switch (setting->kind) {
        case Setting::Kind::None: return Param<K>::None();
        case Setting::Kind::Variable: {
            // The graph's variables must be in the context before settings are applied, since a
            // missing name is a failure and does not create a variable.
            Variable* v = context.variables.Find(setting->variable);
            if (!v) return Fail("unknown variable '" + setting->variable + "'");
            // Kinds must match exactly: an int variable is refused by a float field, although an
            // int literal is accepted there.
            if (v->Kind() != K)
                return Fail("wrong type: variable '" + setting->variable + "' is " + std::string(KindName(v->Kind())) +
                            ", the field takes " + std::string(KindName(K)));
            Param<K> p;
            p.BindTo(*v);
            return p;
        }
        case Setting::Kind::Literal: {
            auto value = Literal<K>(*setting->literal);
            if (!value) return value.failure();
            return Param<K>(std::move(*value));
        }
    }
    return Param<K>::None();
}

// Does not go through Classify(), so "$" has no special meaning in event names and "$go" is looked
// up as it stands. Null and the empty string both give no event.
Result<EventRef> MakeEvent(const json& s, const BindContext& context) {
    if (s.is_null()) return EventRef::None();
    const json* v = &s;
    if (s.is_object() && s.size() == 1 && s.contains("value")) v = &s["value"];
    if (!v->is_string()) return Fail("wrong type: the field takes an event name, got " + Got(*v));
    const auto& name = v->get_ref<const std::string&>();
    if (name.empty()) return EventRef::None();
    // GraphBuilder leaves kFinished out of the declared events, so it has to be let through by
    // name.
    if (name != kFinished && std::find(context.events.begin(), context.events.end(), name) == context.events.end())
        return Fail("unknown event '" + name + "'");
    return EventRef(name);
}

// `make` converts one JSON value to a T and runs once for a single field or once per element for a
// list. The cast from void* relies on T being the type the field was bound with, which
// ApplySetting() must ensure.
template <class T, class Make>
Result<void> Assign(const FieldInfo& field, const json& s, Make make) {
    if (!field.list) {
        auto value = make(s);
        if (!value) return value.failure();
        *static_cast<T*>(field.target) = std::move(*value);
        return {};
    }
    // Null for a list field is an empty list, so it replaces whatever elements Reset() put there.
    if (!s.is_array() && !s.is_null()) return Fail("wrong type: the field takes a list, got " + Got(s));
    std::vector<T> values;
    if (s.is_array()) {
        for (size_t i = 0; i < s.size(); ++i) {
            auto value = make(s[i]);
            // Messages count from 1, so a bad s[0] is reported as "element 1".
            if (!value) return Fail("element " + std::to_string(i + 1) + ": " + value.error());
            values.push_back(std::move(*value));
        }
    }
    *static_cast<std::vector<T>*>(field.target) = std::move(values);
    return {};
}

template <VarKind K>
Result<void> AssignParam(const FieldInfo& field, const json& s, const BindContext& context) {
    return Assign<Param<K>>(field, s, [&](const json& e) { return MakeParam<K>(e, context); });
}

// T is the member's own type and K selects the literal check, as in int32_t with VarKind::Int. A
// plain member can hold neither a binding nor none, so both are refused.
template <class T, VarKind K>
Result<void> AssignPlain(const FieldInfo& field, const json& s) {
    auto setting = Classify(s);
    if (!setting) return setting.failure();
    if (setting->kind == Setting::Kind::Variable) return Fail("the field takes a literal value, not a variable");
    if (setting->kind == Setting::Kind::None) return Fail("the field takes a literal value, not null");
    auto value = Literal<K>(*setting->literal);
    if (!value) return value.failure();
    *static_cast<T*>(field.target) = std::move(*value);
    return {};
}

// Matches by name or by number: with "low" as 0 and "high" as 1, the settings "high" and 1 both
// store 1. Names passed over are collected for the failure message, which therefore lists all of
// them when nothing matches.
Result<void> AssignEnum(const FieldInfo& field, const json& s) {
    const json* v = &s;
    if (s.is_object() && s.size() == 1 && s.contains("value")) v = &s["value"];
    std::string names;
    for (const auto& [name, number] : field.enumNames) {
        if ((v->is_string() && v->get_ref<const std::string&>() == name) ||
            (v->is_number_integer() && v->get<int64_t>() == number)) {
            // Stores through the function made when the field was bound, because the enumeration's
            // type is not known here and `target` alone would not tell it.
            field.setEnum(number);
            return {};
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    return Fail("the field takes one of " + names + ", got " + v->dump());
}

}  // namespace

std::string FieldKindName(const FieldInfo& field) {
    std::string name;
    switch (field.kind) {
        case FieldKind::Event: name = "event"; break;
        case FieldKind::PlainText: name = "text setting"; break;
        case FieldKind::PlainInt: name = "int setting"; break;
        case FieldKind::PlainFloat: name = "float setting"; break;
        case FieldKind::PlainBool: name = "bool setting"; break;
        case FieldKind::Enum: name = "choice"; break;
        // The remaining kinds, Text to Texture, share their numbers with VarKind, which is what
        // makes this cast valid. A kind added to one enumeration must keep the two aligned.
        default: name = std::string(KindName(VarKind(field.kind))); break;
    }
    return field.list ? "list of " + name : name;
}

// Params and events may be lists, which Assign() handles. The plain and enum branches do not look
// at `list`, as Bind() leaves it false for them.
Result<void> ApplySetting(const FieldInfo& field, const json& s, const BindContext& context) {
    switch (field.kind) {
        case FieldKind::Text: return AssignParam<VarKind::Text>(field, s, context);
        case FieldKind::Int: return AssignParam<VarKind::Int>(field, s, context);
        case FieldKind::Float: return AssignParam<VarKind::Float>(field, s, context);
        case FieldKind::Bool: return AssignParam<VarKind::Bool>(field, s, context);
        case FieldKind::Object: return AssignParam<VarKind::Object>(field, s, context);
        case FieldKind::SceneObject: return AssignParam<VarKind::SceneObject>(field, s, context);
        case FieldKind::Array: return AssignParam<VarKind::Array>(field, s, context);
        case FieldKind::Texture: return AssignParam<VarKind::Texture>(field, s, context);
        case FieldKind::Event:
            return Assign<EventRef>(field, s, [&](const json& e) { return MakeEvent(e, context); });
        case FieldKind::PlainText: return AssignPlain<std::string, VarKind::Text>(field, s);
        case FieldKind::PlainInt: return AssignPlain<int32_t, VarKind::Int>(field, s);
        case FieldKind::PlainFloat: return AssignPlain<float, VarKind::Float>(field, s);
        case FieldKind::PlainBool: return AssignPlain<bool, VarKind::Bool>(field, s);
        case FieldKind::Enum: return AssignEnum(field, s);
    }
    return Fail("unsupported field");
}

}  // namespace engine::fsm::detail
