/*
 * Builds a Graph through chained calls and makes the JSON settings that bind fields to variables.
 * Each call changes the one graph held by the builder, and actions and transitions go to the state
 * added last, so State() comes before the calls that fill it. State names are stored as given, so
 * a transition may name a state that is added later.
 */
#include "engine/fsm/Graph.h"

#include <algorithm>

namespace engine::fsm {

// The inner braces form a key and value pair, which makes the JSON an object: Var("score") gives
// {"var": "score"}.
nlohmann::json Var(std::string_view name) { return nlohmann::json{{"var", std::string(name)}}; }

nlohmann::json Vars(std::initializer_list<std::string_view> names) {
    nlohmann::json list = nlohmann::json::array();
    for (auto name : names) list.push_back(Var(name));
    return list;
}

namespace {
// Starts from an explicit object so that no fields gives {} and not null. A field listed twice
// keeps its later setting.
nlohmann::json ToObject(FieldSettings fields) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [name, setting] : fields) object[name] = setting;
    return object;
}
}  // namespace

GraphBuilder::GraphBuilder(std::string name) { graph_.source = "graph '" + name + "'"; }

GraphBuilder& GraphBuilder::Variable(std::string name, VarValue initial) {
    graph_.variables.push_back({std::move(name), std::move(initial)});
    return *this;
}
GraphBuilder& GraphBuilder::Text(std::string name, std::string initial) { return Variable(std::move(name), std::move(initial)); }
GraphBuilder& GraphBuilder::Int(std::string name, int32_t initial) { return Variable(std::move(name), initial); }
GraphBuilder& GraphBuilder::Float(std::string name, float initial) { return Variable(std::move(name), initial); }
GraphBuilder& GraphBuilder::Bool(std::string name, bool initial) { return Variable(std::move(name), initial); }
GraphBuilder& GraphBuilder::Object(std::string name) { return Variable(std::move(name), DefaultValue(VarKind::Object)); }
GraphBuilder& GraphBuilder::SceneObject(std::string name) {
    return Variable(std::move(name), DefaultValue(VarKind::SceneObject));
}
GraphBuilder& GraphBuilder::Array(std::string name, ElementType type, std::vector<ArrayElement> values) {
    return Variable(std::move(name), ArrayValue{type, std::move(values)});
}
GraphBuilder& GraphBuilder::Texture(std::string name) { return Variable(std::move(name), DefaultValue(VarKind::Texture)); }

// Lists an event once, in order of first use, however many transitions name it. kFinished is left
// out because FieldBinder accepts it without a declaration.
void GraphBuilder::Declare(const std::string& event) {
    if (event == kFinished) return;
    if (std::find(graph_.events.begin(), graph_.events.end(), event) == graph_.events.end())
        graph_.events.push_back(event);
}

GraphBuilder& GraphBuilder::Event(std::string name) {
    Declare(name);
    return *this;
}

GraphBuilder& GraphBuilder::State(std::string name) {
    graph_.states.push_back({std::move(name), {}, {}});
    return *this;
}

StateDef& GraphBuilder::Current() {
    // Actions and transitions given before any state go to an unnamed one, which the machine
    // then refuses with a clear message rather than dropping them silently.
    if (graph_.states.empty()) graph_.states.push_back({});
    // The reference holds only until another state is added, since the vector may then move its
    // elements.
    return graph_.states.back();
}

GraphBuilder& GraphBuilder::Action(std::string type, FieldSettings fields) {
    Current().actions.push_back({std::move(type), nullptr, ToObject(fields)});
    return *this;
}

GraphBuilder& GraphBuilder::Action(ActionFactory factory, FieldSettings fields) {
    Current().actions.push_back({{}, std::move(factory), ToObject(fields)});
    return *this;
}

GraphBuilder& GraphBuilder::On(std::string event, std::string target) {
    // Must run before the name is moved into the transition, or Declare() would see a moved-from
    // string.
    Declare(event);
    Current().transitions.push_back({std::move(event), std::move(target)});
    return *this;
}

// Goes to the graph and not to the latest state, so it may be called at any point in the chain,
// even before the first State().
GraphBuilder& GraphBuilder::Global(std::string event, std::string target) {
    Declare(event);
    graph_.globalTransitions.push_back({std::move(event), std::move(target)});
    return *this;
}

GraphBuilder& GraphBuilder::Start(std::string state) {
    // A later call replaces an earlier one.
    graph_.start = std::move(state);
    return *this;
}

}  // namespace engine::fsm
