// The graph file reader, and the check a state machine runs on what it read, against any text.
// Every refusal names the file, and a graph that reads has what every graph needs: states, and
// names for its states, variables and events. The check builds the stock actions and binds
// their fields, so field settings of any shape reach the binder.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/fsm/GraphFile.h"
#include "engine/fsm/StateMachine.h"
#include "fuzz/support/FuzzCheck.h"

namespace {

constexpr std::string_view kSource = "fuzz.json";

bool NamesTheSource(const std::string& error) { return error.starts_with(std::string(kSource) + ": "); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto graph = engine::fsm::GraphFile::Parse(text, std::string(kSource));
    if (!graph) {
        FUZZ_REQUIRE(NamesTheSource(graph.error()), graph.error());
        return 0;
    }
    FUZZ_REQUIRE(graph->source == kSource);
    FUZZ_REQUIRE(!graph->states.empty());
    for (const auto& state : graph->states) {
        FUZZ_REQUIRE(!state.name.empty());
        for (const auto& action : state.actions) FUZZ_REQUIRE(!action.type.empty() && action.fields.is_object());
        for (const auto& t : state.transitions) FUZZ_REQUIRE(!t.event.empty() && !t.target.empty());
    }
    for (const auto& variable : graph->variables) FUZZ_REQUIRE(!variable.name.empty());
    for (const auto& event : graph->events) FUZZ_REQUIRE(!event.empty());

    auto checked = engine::fsm::StateMachine::Check(*graph);
    if (!checked) FUZZ_REQUIRE(NamesTheSource(checked.error()), checked.error());
    return 0;
}
