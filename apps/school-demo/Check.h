#pragma once

#include <string>

#include "engine/fsm/Action.h"

namespace demo {

// Decides whether the step before it worked. The product actions report failures in their
// output variables (or only in the log); this turns them into the flow's failure event.
//
// Conditions, each checked when it is set; all that are set must hold:
//   ok + expect        the flag equals `expect` (true unless set)
//   text + contains    the text contains the fragment
//   text + equals      the text equals the other text
//   object             the variable holds a record; an account container counts only with a
//                      record of at least one field (an unreachable service can leave the form
//                      download reporting success with nothing in it)
//   noErrors           the engine logged no error since the current step began
// A check without any condition always fails: it is the target state of a failure event.
//
// When the conditions hold it finishes. Otherwise it sends `failedEvent` ("FAILED" unless
// set); with `report` (the default) it first marks the step as failed in the transcript, with
// `why` (placeholders filled) as the reason. A check with `report` off is a branch, not a
// failure.
class Check : public engine::fsm::Action {
public:
    engine::fsm::Bool ok;
    bool expect = true;
    engine::fsm::Text text;
    std::string contains;
    engine::fsm::Text equals;
    engine::fsm::Object object;
    bool noErrors = false;
    std::string why;
    bool report = true;
    engine::fsm::EventRef failedEvent;

    Check();
    void Reset() override;
    void OnEnter() override;

    // What a check without a reason says.
    static constexpr const char* kNoReason = "the step did not do what it should";

private:
    bool Holds() const;
};

}  // namespace demo
