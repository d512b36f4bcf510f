/*
 * Gives tests an action that logs entering, updating and leaving to one journal, so that the exact
 * order of calls can be compared across states. Its fields, set by name from a graph, decide when
 * it finishes and which events it sends.
 */
#pragma once
// A state action for tests that writes what happens to it into a shared journal.

#include <string>
#include <vector>

#include "engine/fsm/Action.h"
#include "engine/fsm/ActionRegistry.h"

namespace fsmtest {

// One list for the whole test program. It outlives each test, so it has to be cleared before the
// next one begins.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

class Probe : public engine::fsm::Action {
public:
    std::string label;
    bool finishOnEnter = false;
    int finishAfterUpdates = 0;  // 0: never from OnFrame
    engine::fsm::EventRef sendOnEnter;
    engine::fsm::EventRef sendAlsoOnEnter;
    engine::fsm::EventRef broadcastOnEnter;

    Probe() { BindFields(*this); }

    void Reset() override {
        label = "probe";
        finishOnEnter = false;
        finishAfterUpdates = 0;
        sendOnEnter = sendAlsoOnEnter = broadcastOnEnter = engine::fsm::EventRef::None();
    }

    void OnEnter() override {
        updates_ = 0;
        // Frame steps are asked for only when they are counted; a probe with 0 therefore logs no
        // updates.
        EveryFrame(finishAfterUpdates > 0);
        Journal().push_back(label + " enter");
        if (finishOnEnter) Finish();
        SendEvent(sendOnEnter);
        SendEvent(sendAlsoOnEnter);
        if (!broadcastOnEnter.IsNone()) BroadcastEvent(broadcastOnEnter.Name());
    }
    void OnFrame() override {
        Journal().push_back(label + " update");
        // Counting starts at 1, so a limit of 2 finishes on the second update and a limit of 0 is
        // never met. Comparing for equality calls Finish once.
        if (++updates_ == finishAfterUpdates) Finish();
    }
    void OnExit() override { Journal().push_back(label + " exit"); }

private:
    int updates_ = 0;
};
ENGINE_FIELDS(Probe, label, finishOnEnter, finishAfterUpdates, sendOnEnter, sendAlsoOnEnter, broadcastOnEnter);

inline void RegisterProbe() { ENGINE_FSM_ACTION(fsmtest::Probe); }

}  // namespace fsmtest
