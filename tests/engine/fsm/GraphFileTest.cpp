/*
 * Graphs described in JSON are parsed, checked and run on a real machine. The good graph drives an
 * action with a field of each kind, and the effects are read back from the machine's variables.
 * Broken graphs must yield messages that name the file and the faulty element. The last test goes
 * through a file on disk and shows that a refused graph neither starts a machine nor replaces the
 * one it has.
 */
#include <fstream>
#include <string>
#include <vector>

#include "FsmFixture.h"
#include "engine/core/DataObject.h"
#include "engine/fsm/GraphFile.h"

namespace fsmtest {
namespace {

using engine::fsm::ElementType;
using engine::fsm::GraphFile;
using engine::fsm::StateMachine;

enum class Mode { First, Second };
ENGINE_ENUM(Mode, First, Second);

// One field of every kind, so a graph file can show that each binds and writes through.
class Copier : public engine::fsm::Action {
public:
    engine::fsm::Text text, textOut, unset;
    engine::fsm::Int number;
    engine::fsm::Float decimal;
    engine::fsm::Bool flag;
    engine::fsm::Object object;
    engine::fsm::SceneObjectVar target;
    engine::fsm::ArrayVar array;
    engine::fsm::TextureVar picture;
    std::vector<engine::fsm::Text> texts;
    engine::fsm::EventRef done;
    Mode mode = Mode::First;
    // The machine creates the action from the graph, so the test has no handle on the instance.
    // These flags carry out what no graph variable can show.
    static inline bool unsetWasNone = false;
    static inline bool pictureWasBound = false;

    // Connects the fields named in the ENGINE_FIELDS list to this instance, so that a graph can
    // set them by name.
    Copier() { BindFields(*this); }

    // Each output differs from its input, so a field that was not bound, or wrote only to itself,
    // would leave the graph variable unchanged and fail the test. With the graph below, the texts
    // join to p, $lit and q, and the text variable adds x.
    void OnEnter() override {
        std::string joined;
        for (const auto& t : texts) joined += t.Value();
        textOut.Set(joined + text.Value());
        number.Set(number.Value() + 1);
        decimal.Set(decimal.Value() * 2);
        flag.Set(!flag.Value());
        // The array is read into a local, extended and set again as a whole, since the change has
        // to go back through the field to the variable.
        auto values = array.Value();
        values.values.emplace_back(std::string("z"));
        array.Set(values);
        // An enum has no graph variable to write to, so the chosen mode is shown through the
        // object's name.
        object.Set(std::make_shared<engine::DataObject>(mode == Mode::Second ? "second" : "first"));
        target.Set(Owner());
        unsetWasNone = unset.IsNone();
        pictureWasBound = picture.IsVariable();
        // Sent last, once all outputs are written, because this event moves the machine on to End.
        SendEvent(done);
    }
};

ENGINE_FIELDS(Copier, text, textOut, unset, number, decimal, flag, object, target, array, picture, texts, done, mode);

class GraphFileTest : public FsmTest {
protected:
    void SetUp() override {
        // The base setup must still run, as it clears the journal and registers Probe, which the
        // broken graphs use.
        FsmTest::SetUp();
        engine::fsm::RegisterAction<Copier>("Copier");
    }
};

// A leading $ binds a field to a variable, and the form with var does the same. The form with
// value keeps $lit as plain text, since it is never looked up. The field unset is left out on
// purpose, so that the action can report it as none.
const char* kCopierGraph = R"({
  "variables": {
    "in":  {"type": "text", "value": "x"},
    "out": {"type": "text"},
    "n":   {"type": "int", "value": 41},
    "d":   {"type": "float", "value": 0.25},
    "f":   {"type": "bool", "value": false},
    "obj": {"type": "object"},
    "me":  {"type": "sceneObject"},
    "arr": {"type": "array", "element": "text", "value": ["a", null]},
    "pic": {"type": "texture"},
    "p":   {"type": "text", "value": "p"}
  },
  "events": ["DONE"],
  "states": [
    {"name": "Copy",
     "actions": [{"type": "Copier", "fields": {
        "text": "$in", "textOut": {"var": "out"}, "number": "$n", "decimal": "$d", "flag": "$f",
        "object": "$obj", "target": "$me", "array": "$arr", "picture": "$pic",
        "texts": ["$p", {"value": "$lit"}, "q"], "done": "DONE", "mode": "Second"}}],
     "transitions": {"DONE": "End"}},
    {"name": "End"}
  ]
})";

TEST_F(GraphFileTest, FieldsBindToGraphVariablesOrHoldLiterals) {
    auto graph = GraphFile::Parse(kCopierGraph, "copier.json");
    ASSERT_TRUE(graph.ok()) << graph.error();
    StateMachine& machine = Machine(*graph);
    // One frame is enough to start the machine, run the action and follow DONE to End.
    Frames(1);
    const auto& vars = machine.Variables();
    EXPECT_EQ(machine.ActiveStateName(), "End");
    EXPECT_EQ(vars.GetText("out"), "p$litqx");
    EXPECT_EQ(vars.GetInt("n"), 42);
    EXPECT_EQ(vars.GetFloat("d"), 0.5f);
    EXPECT_EQ(vars.GetBool("f"), true);
    // The JSON null is kept as an empty element of the text array, between the original a and the
    // appended z.
    EXPECT_EQ(vars.GetArray("arr"),
              (engine::fsm::ArrayValue{ElementType::Text, {std::string("a"), std::monostate{}, std::string("z")}}));
    ASSERT_TRUE(vars.GetObject("obj").value());
    EXPECT_EQ(vars.GetObject("obj").value()->name(), "second");
    EXPECT_EQ(vars.GetSceneObject("me").value().Get(), &machine.sceneObject());
    EXPECT_TRUE(Copier::unsetWasNone);
    EXPECT_TRUE(Copier::pictureWasBound);
}

TEST_F(GraphFileTest, ABrokenGraphIsRefusedNamingTheFaultyElement) {
    // The argument is pasted into the list as it stands, so a case can pass two states separated
    // by a comma. The graph around it declares just the int variable n and the event GO.
    auto withState = [](const std::string& state) {
        return R"({"variables": {"n": {"type": "int"}}, "events": ["GO"], "states": [)" + state + "]}";
    };
    struct Case {
        std::string json;
        std::string message;
    };
    // A hundred thousand nested lists must end in an error message and not exhaust the call stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Each message is only the part that must appear in the error. Actions are numbered from 1,
    // and the text gives the state, action and field from the outside in.
    const std::vector<Case> cases = {
        {R"({"states": [)", "malformed JSON"},
        {withState(R"({"name": "A", "actions": [{"type": "Probe", "fields": {"label": )" + deep + "}}]}"),
         "nested more than 100 levels deep"},
        {R"({"variables": {"f": {"type": "float", "value": 1e999}}, "states": [{"name": "A"}]})", "malformed JSON"},
        {withState(R"({"name": "A", "actions": [{"type": "Nope"}]})"),
         "state 'A', action 1 (Nope): unknown action type 'Nope'"},
        {withState(R"({"name": "A", "actions": [{"type": "Probe", "fields": {"lable": "x"}}]})"),
         "state 'A', action 1 (Probe): unknown field 'lable'"},
        {withState(R"({"name": "A", "actions": [{"type": "Copier", "fields": {"text": "$nope"}}]})"),
         "state 'A', action 1 (Copier), field 'text' (text): unknown variable 'nope'"},
        {withState(R"({"name": "A", "actions": [{"type": "Copier", "fields": {"text": "$n"}}]})"),
         "field 'text' (text): wrong type: variable 'n' is int, the field takes text"},
        {withState(R"({"name": "A", "actions": [{"type": "Copier", "fields": {"number": 2.5}}]})"),
         "field 'number' (int): wrong type"},
        {withState(R"({"name": "A", "actions": [{"type": "Copier", "fields": {"texts": "$n"}}]})"),
         "field 'texts' (list of text): wrong type: the field takes a list"},
        {withState(R"({"name": "A", "actions": [{"type": "Copier", "fields": {"mode": "Third"}}]})"),
         "field 'mode' (choice): the field takes one of First, Second"},
        {withState(R"({"name": "A", "actions": [{"type": "Probe", "fields": {"sendOnEnter": "GOO"}}]})"),
         "field 'sendOnEnter' (event): unknown event 'GOO'"},
        {withState(R"({"name": "A", "transitions": {"FINISHED": "Nowhere"}})"),
         "state 'A', transition on 'FINISHED': unknown target state 'Nowhere'"},
        {withState(R"({"name": "A", "transitions": {"STOP": "A"}})"), "transition on 'STOP': unknown event 'STOP'"},
        {withState(R"({"name": "A", "actoins": []})"), "state 'A': unknown key 'actoins'"},
        {withState(R"({"name": "A"}, {"name": "A"})"), "state 'A' is declared twice"},
        {R"({"variables": {"n": {"type": "int", "value": "3"}}, "states": [{"name": "A"}]})",
         "variable 'n': wrong type"},
        {R"({"variables": {"n": {"type": "integer"}}, "states": [{"name": "A"}]})", "variable 'n': unknown type"},
        {R"({"states": [{"name": "A"}], "start": "Z"})", "start state 'Z' is unknown"},
        {R"({"states": []})", "\"states\" must be a non-empty list"},
    };
    for (const auto& c : cases) {
        auto graph = GraphFile::Parse(c.json, "broken.json");
        // Some faults stop the parser, while others show only when the graph is checked, so the
        // error is taken from whichever step refuses it.
        std::string error = graph.ok() ? StateMachine::Check(*graph).error() : graph.error();
        EXPECT_NE(error.find("broken.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << "wanted: " << c.message << "\n   got: " << error;
    }
}

TEST_F(GraphFileTest, AMachineGivenABrokenFileDoesNotStart) {
    const auto path = DataDir() / "broken.json";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(path) << R"({"states": [{"name": "A", "actions": [{"type": "Probe", "fields": {"lable": 1}}]}]})";
    auto object = engine::SceneObject::Create("fsm");
    auto& machine = object->Add<StateMachine>();
    auto loaded = machine.LoadFile(path);
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error().find(path.string() + ": state 'A', action 1 (Probe): unknown field 'lable'"),
              std::string::npos)
        << loaded.error();
    // The failure is logged as well as returned, so it shows even if a caller ignores the result.
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "unknown field 'lable'"));
    Frames(2);
    EXPECT_FALSE(machine.HasGraph());
    EXPECT_EQ(machine.ActiveStateName(), "");
    // Probe would have written a line on entering, so an empty journal proves that no action ran.
    EXPECT_TRUE(Journal().empty());

    // A running machine keeps its graph when a replacement is refused.
    auto good = GraphFile::Parse(R"({"states": [{"name": "Good"}]})", "good.json");
    ASSERT_TRUE(good.ok());
    ASSERT_TRUE(machine.Use(*good).ok());
    // No frame is stepped here: this machine has already been through its start, so the new graph
    // is active at once.
    EXPECT_EQ(machine.ActiveStateName(), "Good");
    // Both a file with a faulty graph and one that does not exist must leave the running state
    // alone.
    EXPECT_FALSE(machine.LoadFile(path).ok());
    EXPECT_FALSE(machine.LoadFile(DataDir() / "missing.json").ok());
    EXPECT_EQ(machine.ActiveStateName(), "Good");
}

}  // namespace
}  // namespace fsmtest
