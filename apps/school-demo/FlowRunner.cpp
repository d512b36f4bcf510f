/*
 * Plays a flow graph in real time and reports how it ended. Builtin and Load register the actions
 * and then parse; Run puts the graph on a new state machine, fills its variables and steps the
 * engine frame by frame, pumping the transcript after each step. The loop ends when a Quit action
 * has stored its status or when the deadline passes.
 */
#include "apps/school-demo/FlowRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "accounts/AccountActions.h"
#include "accounts/Kelm_Credentials.h"
#include "apps/school-demo/DemoActions.h"
#include "apps/school-demo/ParentSessionFlow.h"
#include "apps/school-demo/Quit.h"
#include "apps/school-demo/Transcript.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/GraphFile.h"
#include "progress/ProgressActions.h"
#include "social/SocialActions.h"

namespace demo {

namespace {

void RegisterActions() {
    pellowen::Action::RegisterAccountActions();
    pellowen::Action::RegisterProgressActions();
    pellowen::Action::RegisterSocialActions();
    RegisterDemoActions();
}

// Rounds to whole seconds: 119.6 becomes "120 s", and 0.4 becomes "0 s".
std::string Seconds(double seconds) {
    return std::to_string(static_cast<long long>(std::lround(seconds))) + " s";
}

}  // namespace

engine::Result<engine::fsm::Graph> FlowRunner::Builtin() {
    RegisterActions();
    return engine::fsm::GraphFile::Parse(ParentSessionFlow(), "parent_session.json");
}

engine::Result<engine::fsm::Graph> FlowRunner::Load(const std::filesystem::path& path) {
    RegisterActions();
    return engine::fsm::GraphFile::Load(path);
}

FlowRunner::FlowRunner(Transcript& transcript) : transcript_(transcript) {}

FlowOutcome FlowRunner::Run(const engine::fsm::Graph& graph, const FlowSettings& settings) {
    RegisterActions();
    // A status left by an earlier run would end the loop before its first frame.
    Quit::Clear();
    // The outcome starts with status 1, so the early returns below report failure without setting
    // it.
    FlowOutcome outcome;
    Kelm_Credentials::SetPhpScriptsLocation(settings.serviceUrl);

    auto owner = engine::SceneObject::Create("parent session");
    auto& machine = owner->Add<engine::fsm::StateMachine>();
    // Kept as a Ref because the machine can disappear while the flow runs; the code below tests it
    // before asking for the state's name.
    machine_ = engine::Ref<engine::fsm::StateMachine>(machine);
    if (auto used = machine.Use(graph); !used) {
        outcome.problem = "the flow cannot run: " + used.error();
        transcript_.Pump();
        return outcome;
    }
    auto& variables = machine.Variables();
    for (auto [name, value] : {std::pair{"serviceUrl", &settings.serviceUrl}, std::pair{"secret", &settings.secret},
                               std::pair{"password", &settings.password}}) {
        // A variable the graph lacks is skipped, but one that refuses a text ends the run before
        // the first frame.
        if (variables.Has(name) && !variables.SetText(name, *value)) {
            outcome.problem = std::string("the flow's variable '") + name + "' must be a text";
            return outcome;
        }
    }

    using Clock = std::chrono::steady_clock;
    // At least one frame per second, which also keeps the division below from dividing by zero; 60
    // gives a frame of about 16.7 ms.
    const int fps = std::max(settings.framesPerSecond, 1);
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    // A stalled machine (a debugger, a slow disk) must not turn into one huge time step.
    constexpr double kLongestStep = 0.25;
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(settings.timeoutSeconds));
    // Starting one frame back gives the first step about a frame's worth of time instead of zero.
    auto last = started - frame;
    while (!Quit::Requested()) {
        const auto now = Clock::now();
        if (now > deadline) {
            std::string state(machine_ ? machine_->ActiveStateName() : std::string_view("(gone)"));
            transcript_.Fail("gave up after " + Seconds(settings.timeoutSeconds) + ", still waiting in state \"" +
                             state + "\"");
            outcome.finalState = std::move(state);
            outcome.problem = transcript_.Failure()->why;
            return outcome;
        }
        // A frame that took 2 s moves the engine on by only 0.25 s, while the deadline keeps
        // counting real time.
        const double dt = std::min(std::chrono::duration<double>(now - last).count(), kLongestStep);
        last = now;
        engine::Engine::Step(static_cast<float>(dt));
        transcript_.Pump();
        // The wait counts from the start of the frame, so the time spent working is part of it; a
        // frame that ran over goes on without sleeping.
        std::this_thread::sleep_until(now + frame);
    }

    // The loop is left this way only when a status is there, so it can be dereferenced.
    outcome.status = *Quit::Requested();
    outcome.finalState = machine_ ? std::string(machine_->ActiveStateName()) : std::string();
    if (outcome.status != 0) {
        // A failure noted in the transcript explains more than the bare status, so it is
        // preferred.
        outcome.problem = transcript_.Failure() ? transcript_.Failure()->why
                                                : "the flow quit with status " + std::to_string(outcome.status);
    }
    return outcome;
}

}  // namespace demo
