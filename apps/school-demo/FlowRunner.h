#pragma once
// Runs a flow graph on the engine's frame loop in real time until the flow quits (the Quit
// action) or gives up after a time limit. The flow talks to whichever learning service the
// settings name; the runner points the account client at it and hands the address, the
// leaderboard secret and the parent's password to the graph through its variables
// "serviceUrl", "secret" and "password" (each set when the graph has it).

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"

namespace demo {

class Transcript;

struct FlowSettings {
    std::string serviceUrl;  // ends in "/"
    std::string secret;
    std::string password;
    int framesPerSecond = 60;
    double timeoutSeconds = 120;
};

struct FlowOutcome {
    int status = 1;           // what the flow's Quit gave; 1 when it timed out or could not start
    std::string finalState;   // where the flow rested
    std::string problem;      // why it did not succeed; empty on status 0
};

class FlowRunner {
public:
    // The parent session built into the demo, or the graph file at `path`.
    static engine::Result<engine::fsm::Graph> Builtin();
    static engine::Result<engine::fsm::Graph> Load(const std::filesystem::path& path);

    explicit FlowRunner(Transcript& transcript);

    FlowOutcome Run(const engine::fsm::Graph& graph, const FlowSettings& settings);

    // The machine of the last run; it stays in the world with its variables until the world
    // is reset.
    engine::fsm::StateMachine* Machine() const { return machine_.Get(); }

private:
    Transcript& transcript_;
    engine::Ref<engine::fsm::StateMachine> machine_;
};

}  // namespace demo
