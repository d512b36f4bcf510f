#pragma once
// A state machine on a scene object. It takes a Graph (built in code or loaded from a file),
// enters the start state on its first frame, runs the actions of the active state, and moves
// along transitions when events arrive.
//
// Order of work: entering a state enters its actions in order; an action that sends an event
// that leads somewhere stops the entering, the state is left (every entered action's OnExit,
// then its routines stop) and the target is entered. Events are handled one at a time, in the
// order sent; events sent while the machine is busy wait their turn. A state whose actions have
// all finished (at once or later) receives "FINISHED". Per frame, the actions that asked for it
// get OnFrame(), in order, until one of them leads to a transition. A state's own transition
// for an event wins over a global one. Events sent from OnExit are dropped: the state they
// speak for is being left.
//
// Disabling the component or deactivating its object leaves the active state (OnExit, and the
// routines its actions started stop); enabling it again starts over at the start state, keeping
// the variables' values.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Result.h"
#include "engine/fsm/Action.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/Variables.h"

namespace engine::fsm {

class StateMachine : public engine::Component {
public:
    StateMachine();
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;
    ~StateMachine() override;

    // Builds the graph's states and actions and binds the action fields. A graph with an error
    // is refused (the message names the graph's source and the faulty element, and is logged),
    // and the machine keeps what it had. When the machine is already running it starts over in
    // the new graph.
    Result<void> Use(const Graph& graph);
    Result<void> LoadFile(const std::filesystem::path& path);

    bool HasGraph() const { return !states_.empty(); }
    const std::string& Source() const { return source_; }
    // Empty while no state is active.
    std::string_view ActiveStateName() const;

    engine::fsm::Variables& Variables() { return variables_; }
    const engine::fsm::Variables& Variables() const { return variables_; }

    // Events nobody listens for in the active state are dropped.
    void SendEvent(std::string_view event);
    // To every enabled machine on an active object.
    static void BroadcastEvent(std::string_view event);

    // The actions of a state, for code and tests that look inside a running graph.
    std::vector<Action*> ActionsOf(std::string_view state) const;

    // Checks a graph the way Use() does, without a machine: for tools and content tests.
    static Result<void> Check(const Graph& graph);

    // Copies (templates, Copy) build the same graph and take the variables' values.
    std::unique_ptr<engine::Component> Clone() const override;

protected:
    void OnEnabled() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class Action;

    struct State {
        std::string name;
        std::vector<std::unique_ptr<Action>> actions;
        std::vector<std::pair<std::string, int>> transitions;  // event -> state index
    };
    struct Model {
        engine::fsm::Variables variables;
        std::vector<State> states;
        std::vector<std::pair<std::string, int>> globals;
        int start = -1;
    };
    struct Pending {
        std::string event;
        uint64_t visit = 0;  // for FINISHED: the stay it belongs to; 0 for ordinary events
    };

    static Result<void> Build(const Graph& graph, Model& model, StateMachine* machine);
    int Target(std::string_view event) const;
    bool FrontLeadsSomewhere();
    void Pump();
    void EnterState(int index);
    void ExitState();
    void Restart();
    void ActionFinished();
    bool AllFinished() const;

    Graph graph_;
    engine::fsm::Variables variables_;
    std::vector<State> states_;
    std::vector<State> retired_;  // replaced by Use(), kept until the next frame step
    std::vector<std::pair<std::string, int>> globals_;
    std::string source_;
    int start_ = -1;
    int current_ = -1;
    uint64_t visit_ = 0;  // counts stays in states, so a late FINISHED cannot move a later stay
    std::deque<Pending> queue_;
    bool busy_ = false;
    bool started_ = false;
    bool entering_ = false;
    bool exiting_ = false;
    bool halt_ = false;
    bool restartPending_ = false;  // disabled in the middle of a step: leave the state once the step ends
    bool loopWarned_ = false;
};

}  // namespace engine::fsm
