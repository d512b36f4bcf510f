#pragma once
// The description of a state machine: variables with their initial values, events, states with
// their actions and transitions, global transitions and the start state. A graph is plain data:
// it is built in code (GraphBuilder) or read from a file (GraphFile), checked when a
// StateMachine takes it, and may be used by many machines.
//
// Action field settings use one form in code and in files (a JSON value):
//   "$name" or {"var": "name"}    bound to the graph variable `name`
//   "text", 3, 0.5, true          a literal ({"value": "$text"} for a literal starting with "$")
//   null                          none
//   [ ... ]                       a list field: one setting per element
//   "EVENT NAME"                  an event field (must be one of the graph's events)

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/fsm/ActionRegistry.h"
#include "engine/fsm/Variable.h"

namespace engine::fsm {

// The event every state receives once all of its actions have finished.
inline constexpr std::string_view kFinished = "FINISHED";

struct VariableDef {
    std::string name;
    VarValue initial;
};

struct ActionDef {
    std::string type;       // a registered name; empty when `factory` is given
    ActionFactory factory;  // actions made in code
    nlohmann::json fields = nlohmann::json::object();
};

struct Transition {
    std::string event;
    std::string target;
};

struct StateDef {
    std::string name;
    std::vector<ActionDef> actions;
    std::vector<Transition> transitions;
};

struct Graph {
    // Names the graph in messages: the file it came from, or the name given in code.
    std::string source;
    std::vector<VariableDef> variables;
    std::vector<std::string> events;
    std::vector<StateDef> states;
    std::vector<Transition> globalTransitions;
    std::string start;  // empty: the first state
};

// {"var": name}: a field setting bound to a graph variable.
nlohmann::json Var(std::string_view name);
// A list setting binding each element to the variable of that name.
nlohmann::json Vars(std::initializer_list<std::string_view> names);

using FieldSettings = std::initializer_list<std::pair<const std::string, nlohmann::json>>;

class GraphBuilder {
public:
    explicit GraphBuilder(std::string name);

    GraphBuilder& Variable(std::string name, VarValue initial);
    GraphBuilder& Text(std::string name, std::string initial = {});
    GraphBuilder& Int(std::string name, int32_t initial = 0);
    GraphBuilder& Float(std::string name, float initial = 0);
    GraphBuilder& Bool(std::string name, bool initial = false);
    GraphBuilder& Object(std::string name);
    GraphBuilder& SceneObject(std::string name);
    GraphBuilder& Array(std::string name, ElementType type, std::vector<ArrayElement> values = {});
    GraphBuilder& Texture(std::string name);

    GraphBuilder& Event(std::string name);

    // Starts a state; the calls below add to the latest one.
    GraphBuilder& State(std::string name);
    GraphBuilder& Action(std::string type, FieldSettings fields = {});
    GraphBuilder& Action(ActionFactory factory, FieldSettings fields = {});
    template <class T>
    GraphBuilder& Action(FieldSettings fields = {}) {
        return Action(ActionFactory([] { return std::unique_ptr<engine::fsm::Action>(new T()); }), fields);
    }
    // A transition of the latest state; the event is declared if it is not yet.
    GraphBuilder& On(std::string event, std::string target);

    GraphBuilder& Global(std::string event, std::string target);
    GraphBuilder& Start(std::string state);

    Graph Build() const { return graph_; }

private:
    StateDef& Current();
    void Declare(const std::string& event);

    Graph graph_;
};

}  // namespace engine::fsm
