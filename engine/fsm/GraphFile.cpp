/*
 * Reads graph JSON into a Graph and refuses text whose form is wrong. Load passes a file's bytes
 * to Parse, which builds the JSON tree under a depth limit and hands it to Build; Build then goes
 * through variables, events, states, global transitions and start in that order. The first failure
 * ends the walk and travels up as a Result whose message tells the element's place, and Parse puts
 * the source in front. Whether names match, such as a transition's target or an action's type, is
 * left to StateMachine::Build.
 */
#include "engine/fsm/GraphFile.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>

#include "engine/core/SceneObject.h"

namespace engine::fsm {

namespace {

using nlohmann::json;

// Where in the file an element is, for messages: "state 'Login', action 2 (LoginAction)".
std::string Quote(const std::string& name) { return "'" + name + "'"; }

// Callers must have made sure that `object` is a JSON object: on an array, items() gives the
// indexes as keys, and the message would speak of an unknown key '0'.
Result<void> OnlyKeys(const json& object, std::initializer_list<std::string_view> allowed, const std::string& where) {
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (auto name : allowed) known = known || key == name;
        if (!known) return Fail(where + ": unknown key " + Quote(key));
    }
    return {};
}

// A null value fails too, and callers pass null for a key that is absent, so one message covers
// missing, mistyped and empty. The type test has to come first because get_ref throws on anything
// but a string.
Result<std::string> NonEmptyText(const json& value, const std::string& where) {
    if (!value.is_string() || value.get_ref<const std::string&>().empty())
        return Fail(where + " must be a non-empty text");
    return value.get<std::string>();
}

// Converts one JSON value for an array slot or, through Initial, for an int or float variable.
// null gives a default-constructed element whatever the type, so a caller that needs a number must
// rule null out itself. The error names no place; the array case in Initial adds it.
Result<ArrayElement> Element(ElementType type, const json& v) {
    if (v.is_null()) return ArrayElement{};
    switch (type) {
        case ElementType::Float:
            // The range is tested as a double before narrowing, because converting a double beyond
            // the float range is undefined: 1e39 is refused, while 0.1 is merely rounded. Whole
            // numbers count as well, so 3 becomes 3.0.
            if (v.is_number() && std::fabs(v.get<double>()) <= double(std::numeric_limits<float>::max()))
                return ArrayElement{float(v.get<double>())};
            break;
        case ElementType::Text:
            if (v.is_string()) return ArrayElement{v.get<std::string>()};
            break;
        case ElementType::Int:
            // The unsigned test comes first because the parser keeps non-negative integers as
            // uint64: 18446744073709551615 read as int64 would become -1 and pass both range
            // tests. A number written as 3.0 is no integer here and is refused.
            if (v.is_number_integer() && !(v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT32_MAX)) &&
                v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX)
                return ArrayElement{int32_t(v.get<int64_t>())};
            break;
        case ElementType::Bool:
            if (v.is_boolean()) return ArrayElement{v.get<bool>()};
            break;
        case ElementType::Object: break;  // objects exist only at run time
    }
    return Fail("wrong type: " + v.dump() + " is no " + std::string(ElementTypeName(type)) + " element");
}

// Turns a variable's definition into its start value. An absent or null "value" gives the kind's
// default, except for arrays, which go on so that their element type is still checked. Past that
// early return `value` can be null for arrays only, so the other cases may dereference it.
Result<VarValue> Initial(VarKind kind, const json& def, const std::string& where) {
    const json* value = def.contains("value") ? &def["value"] : nullptr;
    if (kind != VarKind::Array && def.contains("element"))
        return Fail(where + ": \"element\" belongs to array variables only");
    if (!value || value->is_null()) {
        if (kind != VarKind::Array) return DefaultValue(kind);
    }
    const std::string wrong = where + ": wrong type: a " + std::string(KindName(kind)) + " variable cannot start as ";
    switch (kind) {
        case VarKind::Text:
            if (value->is_string()) return VarValue(value->get<std::string>());
            break;
        case VarKind::Int: {
            auto e = Element(ElementType::Int, *value);
            // Element's own error is dropped because it speaks of array elements; 3000000000, for
            // example, leaves the switch and gets the message for variables at the end.
            if (e && !value->is_null()) return VarValue(std::get<int32_t>(*e));
            break;
        }
        case VarKind::Float: {
            auto e = Element(ElementType::Float, *value);
            if (e && !value->is_null()) return VarValue(std::get<float>(*e));
            break;
        }
        case VarKind::Bool:
            if (value->is_boolean()) return VarValue(value->get<bool>());
            break;
        case VarKind::Array: {
            // Needed even for an array that starts empty, since the ArrayValue carries its element
            // type and no value is there to infer it from.
            if (!def.contains("element")) return Fail(where + ": an array variable needs its \"element\" type");
            const json& element = def["element"];
            auto type = element.is_string() ? ElementTypeFromName(element.get_ref<const std::string&>()) : std::nullopt;
            if (!type) return Fail(where + ": unknown element type " + element.dump());
            ArrayValue array{*type, {}};
            if (value && !value->is_null()) {
                if (!value->is_array()) return Fail(wrong + value->dump());
                for (size_t i = 0; i < value->size(); ++i) {
                    auto e = Element(*type, (*value)[i]);
                    // Positions in messages count from 1: with element type "float", the list [1,
                    // "x"] fails as element 2.
                    if (!e) return Fail(where + ", element " + std::to_string(i + 1) + ": " + e.error());
                    array.values.push_back(std::move(*e));
                }
            }
            return VarValue(std::move(array));
        }
        case VarKind::Object:
        case VarKind::SceneObject:
        case VarKind::Texture:
            return Fail(where + ": a " + std::string(KindName(kind)) + " variable starts empty (no \"value\")");
    }
    return Fail(wrong + value->dump());
}

// A JSON object keeps its keys unique and sorted, so the list comes out by event name, not in file
// order, and holds no event twice. Targets stay plain names here; they are looked up when a
// machine builds the graph.
Result<std::vector<Transition>> Transitions(const json& value, const std::string& where) {
    if (!value.is_object()) return Fail(where + " must map event names to state names");
    std::vector<Transition> list;
    for (const auto& [event, target] : value.items()) {
        if (event.empty()) return Fail(where + ": an event name is empty");
        auto name = NonEmptyText(target, where + ", event " + Quote(event));
        if (!name) return name.failure();
        list.push_back({event, *name});
    }
    return list;
}

// Works from the outside in: a container's type is tested before its contents are read. Each
// optional key goes through contains() first, because operator[] on a const JSON object must not
// be given a missing key.
Result<Graph> Build(const json& root, std::string source) {
    Graph graph;
    graph.source = std::move(source);
    if (!root.is_object()) return Fail("the graph must be a JSON object");
    if (auto ok = OnlyKeys(root, {"name", "variables", "events", "states", "globalTransitions", "start"}, "graph"); !ok)
        return ok.failure();

    if (root.contains("variables")) {
        const json& vars = root["variables"];
        if (!vars.is_object()) return Fail("\"variables\" must map names to variables");
        for (const auto& [name, def] : vars.items()) {
            const std::string where = "variable " + Quote(name);
            if (name.empty()) return Fail("a variable name is empty");
            if (!def.is_object()) return Fail(where + " must be an object with a \"type\"");
            if (auto ok = OnlyKeys(def, {"type", "value", "element"}, where); !ok) return ok.failure();
            if (!def.contains("type")) return Fail(where + ": no \"type\"");
            const json& type = def["type"];
            auto kind = type.is_string() ? KindFromName(type.get_ref<const std::string&>()) : std::nullopt;
            if (!kind) return Fail(where + ": unknown type " + type.dump());
            auto initial = Initial(*kind, def, where);
            if (!initial) return initial.failure();
            graph.variables.push_back({name, std::move(*initial)});
        }
    }

    if (root.contains("events")) {
        const json& events = root["events"];
        if (!events.is_array()) return Fail("\"events\" must be a list of event names");
        for (size_t i = 0; i < events.size(); ++i) {
            auto name = NonEmptyText(events[i], "event " + std::to_string(i + 1));
            if (!name) return name.failure();
            graph.events.push_back(*name);
        }
    }

    // At least one state is required because a graph without "start" begins in its first one.
    if (!root.contains("states") || !root["states"].is_array() || root["states"].empty())
        return Fail("\"states\" must be a non-empty list of states");
    const json& states = root["states"];
    for (size_t i = 0; i < states.size(); ++i) {
        const json& s = states[i];
        // A state goes by its position until its name has been read; from then on messages use the
        // name.
        std::string where = "state " + std::to_string(i + 1);
        if (!s.is_object()) return Fail(where + " must be an object");
        auto name = NonEmptyText(s.contains("name") ? s["name"] : json(), where + ": \"name\"");
        if (!name) return name.failure();
        where = "state " + Quote(*name);
        if (auto ok = OnlyKeys(s, {"name", "actions", "transitions"}, where); !ok) return ok.failure();
        StateDef state{*name, {}, {}};
        if (s.contains("actions")) {
            const json& actions = s["actions"];
            if (!actions.is_array()) return Fail(where + ": \"actions\" must be a list");
            for (size_t a = 0; a < actions.size(); ++a) {
                const json& action = actions[a];
                std::string at = where + ", action " + std::to_string(a + 1);
                if (!action.is_object()) return Fail(at + " must be an object");
                auto type = NonEmptyText(action.contains("type") ? action["type"] : json(), at + ": \"type\"");
                if (!type) return type.failure();
                at += " (" + *type + ")";
                if (auto ok = OnlyKeys(action, {"type", "fields"}, at); !ok) return ok.failure();
                // A missing "fields" becomes an empty object rather than null, since
                // StateMachine::Build refuses settings that are no object. The settings are kept
                // unread: which fields exist is known only once the action has been made.
                json fields = action.contains("fields") ? action["fields"] : json::object();
                if (!fields.is_object()) return Fail(at + ": \"fields\" must map field names to settings");
                // The null factory makes StateMachine::Build create the action from its type name
                // through ActionRegistry.
                state.actions.push_back({*type, nullptr, std::move(fields)});
            }
        }
        if (s.contains("transitions")) {
            auto list = Transitions(s["transitions"], where + ": \"transitions\"");
            if (!list) return list.failure();
            state.transitions = std::move(*list);
        }
        graph.states.push_back(std::move(state));
    }

    if (root.contains("globalTransitions")) {
        auto list = Transitions(root["globalTransitions"], "\"globalTransitions\"");
        if (!list) return list.failure();
        graph.globalTransitions = std::move(*list);
    }
    if (root.contains("start")) {
        auto start = NonEmptyText(root["start"], "\"start\"");
        if (!start) return start.failure();
        graph.start = *start;
    }
    return graph;
}

}  // namespace

Result<Graph> GraphFile::Parse(std::string_view text, std::string source) {
    // Copying and printing a JSON value recurse once per level, so a file nested deep enough
    // would overflow the stack; no graph needs more than a handful of levels. Values deeper
    // than the limit are dropped while parsing (never built) and the file is refused.
    bool tooDeep = false;
    auto depthLimit = [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth <= kMaxNesting) return true;
        tooDeep = true;
        return false;
    };
    json root;
    try {
        root = json::parse(text, depthLimit);
    } catch (const json::exception& e) {
        // The library reports malformed text by exception (a syntax error, but also a number
        // too large for a double); it stops here and becomes a value.
        return Fail(source + ": malformed JSON: " + e.what());
    }
    if (tooDeep) return Fail(source + ": the JSON is nested more than " + std::to_string(kMaxNesting) + " levels deep");
    // `source` is copied into the graph, not moved, because the failure message below still needs
    // it.
    auto graph = Build(root, source);
    if (!graph) return Fail(source + ": " + graph.error());
    return graph;
}

// An empty file passes both checks here: inserting an empty buffer sets the fail bit on `text`,
// not on `in`, so Parse receives no text and reports malformed JSON.
Result<Graph> GraphFile::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(path.string() + ": cannot open the graph file");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Fail(path.string() + ": cannot read the graph file");
    return Parse(text.str(), path.string());
}

}  // namespace engine::fsm
