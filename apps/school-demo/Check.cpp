/*
 * Turns what earlier actions left behind into the flow's next move: finish, or send an event.
 * Reset leaves every condition unset, and OnEnter asks Holds, which looks only at those that were
 * set. On failure the reason goes to the current transcript, or to the engine log when there is
 * none, before the event is sent.
 */
#include "apps/school-demo/Check.h"

#include "accounts/AccountInfoContainer.h"
#include "apps/school-demo/Transcript.h"
#include "engine/core/Log.h"
#include "engine/fsm/StateMachine.h"

namespace demo {

Check::Check() {
    Bind("ok", ok);
    Bind("expect", expect);
    Bind("text", text);
    Bind("contains", contains);
    Bind("equals", equals);
    Bind("object", object);
    Bind("noErrors", noErrors);
    Bind("why", why);
    Bind("report", report);
    Bind("failedEvent", failedEvent);
}

// None or an empty fragment marks a condition as unset. The constructor only binds names, so the
// event gets its default here.
void Check::Reset() {
    ok = engine::fsm::Bool::None();
    expect = true;
    text = engine::fsm::Text::None();
    contains.clear();
    equals = engine::fsm::Text::None();
    object = engine::fsm::Object::None();
    noErrors = false;
    why.clear();
    report = true;
    failedEvent = engine::fsm::EventRef("FAILED");
}

bool Check::Holds() const {
    // Stays false when no condition is set, which makes an empty check fail at the end.
    bool any = false;
    if (!ok.IsNone()) {
        any = true;
        // With `expect` false, a flag that is false passes and one that is true fails.
        if (ok.Value() != expect) return false;
    }
    if (!contains.empty()) {
        any = true;
        if (text.Value().find(contains) == std::string::npos) return false;
    }
    if (!equals.IsNone()) {
        any = true;
        if (text.Value() != equals.Value()) return false;
    }
    if (!object.IsNone()) {
        any = true;
        if (!object.Value()) return false;
        // The cast gives null for other kinds of record, which then pass by merely being there.
        auto container = object.As<pellowen::Action::AccountInfoContainer>();
        if (container && (!container->info || container->info->fields.empty())) return false;
    }
    if (noErrors) {
        any = true;
        Transcript* transcript = Transcript::Current();
        if (transcript && transcript->ErrorsInStep() > 0) return false;
    }
    return any;
}

void Check::OnEnter() {
    if (Holds()) {
        Finish();
        return;
    }
    if (report) {
        std::string reason = why.empty() ? std::string(kNoReason) : FillPlaceholders(why, Fsm().Variables());
        if (Transcript* transcript = Transcript::Current()) transcript->Fail(std::move(reason));
        else engine::Log::Error("step failed: " + reason);
    }
    SendEvent(failedEvent);
}

}  // namespace demo
