#include "apps/school-demo/Say.h"

#include "apps/school-demo/Transcript.h"
#include "engine/core/Log.h"
#include "engine/fsm/StateMachine.h"

namespace demo {

Say::Say() {
    Bind("step", step);
    Bind("lines", lines);
    Bind("showLog", showLog);
}

void Say::Reset() {
    step.clear();
    lines.clear();
    showLog = false;
}

void Say::OnEnter() {
    const auto& variables = Fsm().Variables();
    Transcript* transcript = Transcript::Current();
    if (!step.empty()) {
        std::string title = FillPlaceholders(step, variables);
        if (transcript) transcript->Step(std::move(title));
        else engine::Log::Info("== " + title);
    }
    for (const auto& line : lines) {
        std::string text = FillPlaceholders(line.Value(), variables);
        if (transcript) transcript->Line(text);
        else engine::Log::Info(text);
    }
    if (showLog && transcript) {
        transcript->Pump();  // what came before this state stays hidden
        transcript->ShowInfo(true);
    }
    Finish();
}

void Say::OnExit() {
    if (!showLog) return;
    if (Transcript* transcript = Transcript::Current()) {
        // Lines logged while the state was active are shown, also those not yet moved over.
        transcript->Pump();
        transcript->ShowInfo(false);
    }
}

}  // namespace demo
