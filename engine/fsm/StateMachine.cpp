/*
 * Turns a graph description into live states and actions, then moves between those states as
 * events arrive. A description is first built into a separate model, so a faulty one never
 * disturbs the graph in use. Events wait in a queue that Pump drains one transition at a time, and
 * busy_ marks a step in progress, so an event sent from inside an action waits for that step
 * instead of nesting a new one. Switching the machine off or on in the middle of a step only sets
 * a flag, which Pump acts on once its loop ends.
 */
#include "engine/fsm/StateMachine.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "engine/core/Log.h"
#include "engine/fsm/FieldBinder.h"
#include "engine/fsm/GraphFile.h"

namespace engine::fsm {

namespace {

// More transitions than this within one step means states that lead into each other at once
// for ever; the rest waits for the next frame so the frame loop keeps running.
constexpr int kTransitionsPerStep = 1000;

// Holds the enabled machines without owning them: OnEnabled adds one, OnDisabled and the
// destructor remove it. BroadcastEvent reaches exactly these.
std::vector<StateMachine*>& LiveMachines() {
    static std::vector<StateMachine*> machines;
    return machines;
}

std::string Quote(std::string_view name) { return "'" + std::string(name) + "'"; }

}  // namespace

StateMachine::StateMachine() = default;

StateMachine::~StateMachine() {
    auto& live = LiveMachines();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Stops at the first fault and returns a message without the graph's source, which the callers put
// in front. Variables, events and state names are collected first because transitions and field
// settings refer to them.
Result<void> StateMachine::Build(const Graph& graph, Model& model, StateMachine* machine) {
    if (graph.states.empty()) return Fail("the graph has no states");

    for (const auto& def : graph.variables) {
        const std::string where = "variable " + Quote(def.name);
        if (def.name.empty()) return Fail("a variable has no name");
        // An int array (ElementType 2) takes variant index 0, the empty element, or 3. Messages
        // count elements from 1.
        if (const auto* array = std::get_if<ArrayValue>(&def.initial)) {
            for (size_t i = 0; i < array->values.size(); ++i)
                if (!array->Accepts(array->values[i]))
                    return Fail(where + ", element " + std::to_string(i + 1) + ": wrong type for a " +
                                std::string(ElementTypeName(array->type)) + " array");
        }
        if (!model.variables.Add(def.name, def.initial)) return Fail(where + " is declared twice");
    }

    std::set<std::string, std::less<>> events;
    for (const auto& event : graph.events) {
        if (event.empty()) return Fail("an event has no name");
        // FINISHED may be listed but is not put in the set, since it is accepted everywhere
        // without being declared.
        if (event != kFinished && !events.insert(event).second) return Fail("event " + Quote(event) + " is declared twice");
    }

    // Filled before any transition is resolved, so a state may lead to itself or to one further
    // down the list.
    std::map<std::string, int, std::less<>> stateIndex;
    for (size_t i = 0; i < graph.states.size(); ++i) {
        const auto& name = graph.states[i].name;
        if (name.empty()) return Fail("state " + std::to_string(i + 1) + " has no name");
        if (!stateIndex.emplace(name, int(i)).second) return Fail("state " + Quote(name) + " is declared twice");
    }

    // Swaps target names for state indices. One event may appear once per list; the same event in
    // a state's list and in the global one is allowed, and Target then prefers the state's.
    auto resolve = [&](const std::vector<Transition>& list, const std::string& where,
                       std::vector<std::pair<std::string, int>>& out) -> Result<void> {
        for (const auto& t : list) {
            const std::string at = where + ", transition on " + Quote(t.event);
            if (t.event != kFinished && !events.count(t.event)) return Fail(at + ": unknown event " + Quote(t.event));
            auto target = stateIndex.find(t.target);
            if (target == stateIndex.end()) return Fail(at + ": unknown target state " + Quote(t.target));
            for (const auto& [event, index] : out)
                if (event == t.event) return Fail(at + ": the event already has a transition");
            out.emplace_back(t.event, target->second);
        }
        return {};
    };

    if (auto ok = resolve(graph.globalTransitions, "global transitions", model.globals); !ok) return ok;

    if (graph.start.empty()) {
        model.start = 0;
    } else {
        auto start = stateIndex.find(graph.start);
        if (start == stateIndex.end()) return Fail("start state " + Quote(graph.start) + " is unknown");
        model.start = start->second;
    }

    const std::vector<std::string> eventList(events.begin(), events.end());
    const detail::BindContext context{model.variables, eventList};
    model.states.resize(graph.states.size());
    for (size_t i = 0; i < graph.states.size(); ++i) {
        const StateDef& def = graph.states[i];
        State& state = model.states[i];
        state.name = def.name;
        const std::string where = "state " + Quote(def.name);
        if (auto ok = resolve(def.transitions, where, state.transitions); !ok) return ok;

        for (size_t a = 0; a < def.actions.size(); ++a) {
            const ActionDef& actionDef = def.actions[a];
            std::string at = where + ", action " + std::to_string(a + 1);
            if (!actionDef.type.empty()) at += " (" + actionDef.type + ")";
            std::unique_ptr<Action> action;
            if (actionDef.factory) {
                action = actionDef.factory();
                if (!action) return Fail(at + ": its factory made no action");
                // A name the action already carries wins over the one in the definition.
                if (action->typeName_.empty()) action->typeName_ = actionDef.type;
            } else {
                action = ActionRegistry::Create(actionDef.type);
                if (!action) return Fail(at + ": unknown action type " + Quote(actionDef.type));
            }
            action->machine_ = machine;
            // Must come before the settings, which it would otherwise overwrite. It also runs
            // under Check, where machine_ is null, so a Reset() must not use Fsm().
            action->Reset();
            if (!actionDef.fields.is_object()) return Fail(at + ": the fields must map names to settings");
            for (const auto& item : actionDef.fields.items()) {
                const std::string& name = item.key();
                const auto& setting = item.value();
                const auto& fields = action->fields_;
                auto field = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.name == name; });
                if (field == fields.end()) return Fail(at + ": unknown field " + Quote(name));
                if (auto ok = detail::ApplySetting(*field, setting, context); !ok)
                    return Fail(at + ", field " + Quote(name) + " (" + detail::FieldKindName(*field) + "): " + ok.error());
            }
            state.actions.push_back(std::move(action));
        }
    }
    return {};
}

// Really creates and configures the actions, then discards them with the model; no OnEnter runs.
Result<void> StateMachine::Check(const Graph& graph) {
    Model model;
    if (auto ok = Build(graph, model, nullptr); !ok) return Fail(graph.source + ": " + ok.error());
    return {};
}

Result<void> StateMachine::Use(const Graph& graph) {
    // The enter, exit and frame loops hold references into states_, which a swap here would pull
    // from under them.
    if (busy_) {
        auto failure = Fail(graph.source + ": a machine cannot change its graph from inside one of its own steps");
        engine::Log::Error(failure.error, this);
        return failure;
    }
    Model model;
    if (auto ok = Build(graph, model, this); !ok) {
        auto failure = Fail(graph.source + ": " + ok.error());
        engine::Log::Error(failure.error, this);
        return failure;
    }
    if (current_ >= 0) {
        // Makes an OnExit that calls Use be refused, and one that disables the machine set halt_
        // instead of starting a second exit.
        busy_ = true;
        ExitState();
        busy_ = false;
    }
    queue_.clear();
    graph_ = graph;
    source_ = graph.source;
    // Bound fields keep the address of their variable (Param::BindTo), so this move has to leave
    // each Variable where it is.
    variables_ = std::move(model.variables);
    // The call may come from one of the old actions (its routine or a reply callback), which
    // goes on running after this returns; the old actions go at the next frame step instead.
    std::move(states_.begin(), states_.end(), std::back_inserter(retired_));
    states_ = std::move(model.states);
    globals_ = std::move(model.globals);
    start_ = model.start;
    // Before the first frame nothing is entered here; OnFirstFrame does that.
    if (started_ && IsRunning()) Restart();
    return {};
}

Result<void> StateMachine::LoadFile(const std::filesystem::path& path) {
    auto graph = GraphFile::Load(path);
    if (!graph) {
        engine::Log::Error(graph.error(), this);
        return graph.failure();
    }
    // Use logs its own failures, so only read errors are logged above.
    return Use(*graph);
}

// Builds new actions from the stored graph and carries over the current variable values by name.
// The active state and waiting events are not carried over.
std::unique_ptr<engine::Component> StateMachine::Clone() const {
    auto copy = std::make_unique<StateMachine>();
    if (HasGraph() && copy->Use(graph_)) {
        for (const Variable* v : variables_.All())
            if (Variable* mine = copy->variables_.Find(v->Name())) mine->Set(v->Value());
    }
    return copy;
}

std::string_view StateMachine::ActiveStateName() const {
    return current_ >= 0 ? std::string_view(states_[size_t(current_)].name) : std::string_view();
}

// The pointers stay owned by the machine. After Use replaces the graph, the old actions live only
// until a later OnFrame clears them.
std::vector<Action*> StateMachine::ActionsOf(std::string_view state) const {
    std::vector<Action*> actions;
    for (const auto& s : states_)
        if (s.name == state)
            for (const auto& a : s.actions) actions.push_back(a.get());
    return actions;
}

void StateMachine::SendEvent(std::string_view event) {
    if (current_ < 0 || exiting_ || event.empty()) return;
    // Visit 0 ties the event to no particular stay. If an action sends A and then B, and A causes
    // a transition, B is tried in the new state.
    queue_.push_back({std::string(event), 0});
    if (!busy_) Pump();
}

void StateMachine::BroadcastEvent(std::string_view event) {
    // A machine may start, stop or go away while an earlier one handles the event.
    const std::vector<StateMachine*> snapshot = LiveMachines();
    for (StateMachine* machine : snapshot) {
        const auto& live = LiveMachines();
        // Only addresses are compared until the machine is found, so one destroyed by an earlier
        // handler is not touched.
        if (std::find(live.begin(), live.end(), machine) != live.end()) machine->SendEvent(event);
    }
}

// The state's own transitions come first, so a state can override a global one. Returns -1 when
// the event leads nowhere.
int StateMachine::Target(std::string_view event) const {
    if (current_ < 0) return -1;
    for (const auto& [name, index] : states_[size_t(current_)].transitions)
        if (name == event) return index;
    for (const auto& [name, index] : globals_)
        if (name == event) return index;
    return -1;
}

// Also discards: events at the front that are stale or have no transition from the current state
// are dropped for good, not kept for a later state. A FINISHED queued in visit 7 is stale in visit
// 8.
bool StateMachine::FrontLeadsSomewhere() {
    while (!queue_.empty()) {
        const Pending& front = queue_.front();
        const bool stale = front.visit != 0 && front.visit != visit_;
        if (!stale && Target(front.event) >= 0) return true;
        queue_.pop_front();
    }
    return false;
}

void StateMachine::Pump() {
    busy_ = true;
    int transitions = 0;
    while (!halt_ && FrontLeadsSomewhere()) {
        // The event that would cause transition 1001 stays queued, and the next OnFrame resumes
        // with it.
        if (transitions == kTransitionsPerStep) {
            if (!loopWarned_) {
                engine::Log::Warning(source_ + ": states lead into each other without end (last state " +
                                         Quote(ActiveStateName()) + "); going on next frame",
                                     this);
                loopWarned_ = true;
            }
            break;
        }
        // Looked up before ExitState, which sets current_ to -1 and would make every lookup fail.
        const int target = Target(queue_.front().event);
        queue_.pop_front();
        ExitState();
        EnterState(target);
        ++transitions;
    }
    busy_ = false;
    // The machine was disabled during the step, so the exit that OnDisabled put off happens now.
    if (halt_) {
        halt_ = false;
        if (current_ >= 0) {
            busy_ = true;
            ExitState();
            busy_ = false;
        }
        queue_.clear();
    }
    if (restartPending_) {
        // Cleared first, because Restart calls Pump again and would otherwise restart without end.
        restartPending_ = false;
        Restart();
    }
}

void StateMachine::EnterState(int index) {
    current_ = index;
    ++visit_;
    State& state = states_[size_t(index)];
    // Keeps ActionFinished quiet during entry; otherwise a last action finishing inside OnEnter
    // would queue FINISHED there and again below.
    entering_ = true;
    for (auto& action : state.actions) {
        action->active_ = true;
        action->finished_ = false;
        action->OnEnter();
        // The state is about to be left, so the remaining actions are not entered. They stay
        // inactive, and ExitState skips their OnExit.
        if (halt_ || FrontLeadsSomewhere()) {
            entering_ = false;
            return;
        }
    }
    entering_ = false;
    // A state without actions counts as finished, so with a FINISHED transition it is passed
    // through in the same step.
    if (AllFinished()) queue_.push_back({std::string(kFinished), visit_});
}

void StateMachine::ExitState() {
    if (current_ < 0) return;
    State& state = states_[size_t(current_)];
    exiting_ = true;
    for (auto& action : state.actions) {
        if (!action->active_) continue;
        // Cleared before OnExit, so Finish() and SendEvent() called from there do nothing.
        action->active_ = false;
        action->OnExit();
    }
    // Runs after every OnExit, so a routine started during exit is stopped as well.
    for (auto& action : state.actions) {
        for (const auto& handle : action->routines_) StopRoutine(handle);
        action->routines_.clear();
    }
    exiting_ = false;
    current_ = -1;
}

bool StateMachine::AllFinished() const {
    if (current_ < 0) return false;
    for (const auto& action : states_[size_t(current_)].actions)
        if (!action->active_ || !action->finished_) return false;
    return true;
}

void StateMachine::ActionFinished() {
    if (entering_ || !AllFinished()) return;  // the enter loop checks once its last action is in
    // Carries the visit number, so it cannot move a later state. Finish() counts an action once
    // per stay.
    queue_.push_back({std::string(kFinished), visit_});
    if (!busy_) Pump();
}

void StateMachine::Restart() {
    if (states_.empty()) return;
    busy_ = true;
    ExitState();
    queue_.clear();
    EnterState(start_);
    // Events sent during entry were only queued; the Pump below handles them.
    busy_ = false;
    Pump();
}

void StateMachine::OnEnabled() {
    LiveMachines().push_back(this);
    if (!started_) return;
    if (busy_) {
        // Switched off and on again by one of its own actions: start over once the step ends.
        halt_ = false;
        restartPending_ = true;
        return;
    }
    Restart();
}

void StateMachine::OnFirstFrame() {
    started_ = true;
    if (!HasGraph()) {
        engine::Log::Warning("state machine on '" + sceneObject().name() + "' has no graph and does not start", this);
        return;
    }
    Restart();
}

void StateMachine::OnFrame() {
    // Destroys the actions that Use replaced, at a point where no step of this machine is running.
    if (!busy_) retired_.clear();
    if (current_ < 0 || busy_) return;
    Pump();  // events left over from a step that hit the transition limit
    if (current_ < 0) return;
    busy_ = true;
    for (auto& action : states_[size_t(current_)].actions) {
        if (!action->active_ || action->finished_ || !action->everyFrame_) continue;
        action->OnFrame();
        // Later actions miss this frame once an event leads elsewhere. The Pump below makes the
        // transition, and the new state's OnFrame calls begin next frame.
        if (halt_ || FrontLeadsSomewhere()) break;
    }
    busy_ = false;
    Pump();
}

void StateMachine::OnDisabled() {
    auto& live = LiveMachines();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (busy_) {
        // The state cannot be left while its actions are being looped over, so Pump does it after
        // the step.
        halt_ = true;
        return;
    }
    if (current_ >= 0) {
        busy_ = true;
        ExitState();
        busy_ = false;
    }
    queue_.clear();
}

// If the machine was already disabled, no state is active and this only repeats the clean-up.
void StateMachine::OnDestroyed() { OnDisabled(); }

}  // namespace engine::fsm
