/*
 * Runs small state graphs in the engine harness and checks the order of entering, updating and
 * leaving, how events pick transitions, and what becomes of routines, variables and copies.
 * GraphBuilder describes a graph as a chain in which Action and On belong to the state named last,
 * and the first state is the one a machine starts in. A machine starts on the next frame, so the
 * tests step once before they send events. Results are read from the active state's name and from
 * the journal that probes and other test actions write to.
 */
#include <utility>
#include <vector>

#include "FsmFixture.h"
#include "engine/fsm/Graph.h"
#include "engine/routine/Routine.h"

namespace fsmtest {
namespace {

using engine::fsm::GraphBuilder;
using engine::fsm::StateMachine;
using Lines = std::vector<std::string>;

TEST_F(FsmTest, EntersUpdatesAndExitsInOrderThenFollowsFinished) {
    auto graph = GraphBuilder("order")
                     .State("A")
                     .Action("Probe", {{"label", "a1"}, {"finishOnEnter", true}})
                     .Action("Probe", {{"label", "a2"}, {"finishAfterUpdates", 2}})
                     .On("FINISHED", "B")
                     .State("B")
                     .Action("Probe", {{"label", "b"}})
                     .Build();
    StateMachine& machine = Machine(graph);
    EXPECT_EQ(machine.ActiveStateName(), "");
    Frames(1);
    EXPECT_EQ(machine.ActiveStateName(), "A");
    // The graph leaves A only when a2 finishes on its second update. That a1 was done on entering
    // is not enough, as FINISHED waits for both actions.
    Frames(3);
    EXPECT_EQ(machine.ActiveStateName(), "B");
    // a1 finished on entering, so it gets no per-frame step; a2 is exited although finished.
    EXPECT_EQ(Journal(), (Lines{"a1 enter", "a2 enter", "a2 update", "a2 update", "a1 exit", "a2 exit", "b enter"}));
}

TEST_F(FsmTest, EventsSentWhileEnteringAreHandledInOrderAfterTheStep) {
    auto graph = GraphBuilder("entering")
                     .State("A")
                     .Action("Probe", {{"label", "a1"}, {"sendOnEnter", "GO"}, {"sendAlsoOnEnter", "THEN"}})
                     .Action("Probe", {{"label", "a2"}})
                     .On("GO", "B")
                     .State("B")
                     .Action("Probe", {{"label", "b"}})
                     .On("THEN", "C")
                     .State("C")
                     .Action("Probe", {{"label", "c"}, {"finishOnEnter", true}})
                     .On("FINISHED", "D")
                     .State("D")
                     .Build();
    StateMachine& machine = Machine(graph);
    // One frame carries the machine through four states. GO leads from A to B, THEN is still
    // waiting and leads on to C, and c finishing on entering leads to D. A has no transition for
    // THEN, so handling it before GO would lose it.
    Frames(1);
    // a2 is never entered: the transition a1 asked for happens as soon as a1's step returns.
    EXPECT_EQ(Journal(), (Lines{"a1 enter", "a1 exit", "b enter", "b exit", "c enter", "c exit"}));
    EXPECT_EQ(machine.ActiveStateName(), "D");
}

TEST_F(FsmTest, StateTransitionsWinOverGlobalOnesAndUnknownEventsAreDropped) {
    auto graph = GraphBuilder("globals")
                     .State("A").On("X", "B")
                     .State("B")
                     .State("C")
                     .Global("X", "C")
                     .Global("HOME", "A")
                     .Event("NOPE")
                     .Build();
    StateMachine& machine = Machine(graph);
    Frames(1);
    // The first X takes A's own transition to B, although the global one leads to C. B has none
    // for X, so the second X falls through to the global one. An event that is declared but unused
    // and one that was never declared both leave the state as it is.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"X", "B"}, {"NOPE", "B"}, {"never declared", "B"}, {"X", "C"}, {"X", "C"}, {"HOME", "A"}, {"X", "B"},
    };
    for (const auto& [event, expected] : steps) {
        // Sent from outside, an event is handled before the call returns, so no frame is needed
        // between the steps.
        machine.SendEvent(event);
        EXPECT_EQ(machine.ActiveStateName(), expected) << "after " << event;
    }
}

TEST_F(FsmTest, BroadcastReachesEveryRunningMachineIncludingTheSender) {
    auto receiver = GraphBuilder("receiver").State("Idle").State("Got").Global("PING", "Got").Build();
    auto sender = GraphBuilder("sender")
                      .State("Idle").On("SEND", "Sending")
                      .State("Sending")
                      .Action("Probe", {{"label", "send"}, {"broadcastOnEnter", "PING"}})
                      .State("Got")
                      .Global("PING", "Got")
                      .Build();
    StateMachine& first = Machine(receiver, "first");
    StateMachine& second = Machine(receiver, "second");
    StateMachine& from = Machine(sender, "sender");
    // Starts the three machines; before this frame none of them has an active state.
    Frames(1);

    // Moves the sender from Idle to Sending, whose probe broadcasts PING on entering. All three
    // machines are in Got by the time the call returns, and the sender gets there by its own
    // global transition.
    from.SendEvent("SEND");
    EXPECT_EQ(first.ActiveStateName(), "Got");
    EXPECT_EQ(second.ActiveStateName(), "Got");
    EXPECT_EQ(from.ActiveStateName(), "Got");
}

// Globals, because the routines count through references and may still be running after the action
// that started them is gone.
int actionTicks = 0;
int machineTicks = 0;

// Never ends by itself, so its count goes on growing until its owner stops it. It holds a
// reference across frames, so the counter has to outlive the routine.
engine::Routine Tick(int& counter) {
    for (;;) {
        ++counter;
        co_await engine::NextFrame();
    }
}

class Ticker : public engine::fsm::Action {
public:
    void OnEnter() override {
        // The same routine is started under two owners, the action and the machine, so the test
        // can tell which of them goes on after the state is left.
        StartRoutine(Tick(actionTicks));
        Fsm().StartRoutine(Tick(machineTicks));
    }
};

TEST_F(FsmTest, RoutinesOfAnActionStopWhenItsStateIsLeft) {
    // The counters keep their values between tests, so a repeated run has to begin from zero.
    actionTicks = machineTicks = 0;
    auto graph = GraphBuilder("routines").State("A").Action<Ticker>().On("LEAVE", "B").State("B").Build();
    StateMachine& machine = Machine(graph);
    Frames(3);
    const int before = actionTicks;
    // Makes sure the routine was really running; otherwise a count that stands still later would
    // prove nothing.
    EXPECT_GE(before, 2);
    machine.SendEvent("LEAVE");
    // Read after leaving the state, so the three frames that follow account for exactly three more
    // ticks.
    const int machineBefore = machineTicks;
    Frames(3);
    EXPECT_EQ(actionTicks, before);
    EXPECT_EQ(machineTicks, machineBefore + 3);  // started on the graph itself: outlives the state
}

// Replaces its own graph from a routine, then carries on in its own members, as an action
// does that moves its screen to another graph once a reply is in.
class Replacer : public engine::fsm::Action {
public:
    // Leaves a mark in the journal, so a test can see when the action is freed compared with the
    // rest of its routine.
    ~Replacer() override { Journal().push_back("replacer gone"); }
    void OnEnter() override { StartRoutine(Replace()); }

private:
    engine::Routine Replace() {
        co_await engine::NextFrame();
        (void)Fsm().Use(GraphBuilder("next").State("Idle").Build());
        // Use has just replaced the graph this action belongs to, yet the routine still reads a
        // member. That works only while the action is kept alive until its routine ends, so this
        // line has to come before "replacer gone" in the journal.
        Journal().push_back("after replacing, " + label_);
    }
    std::string label_ = "still here";
};

TEST_F(FsmTest, AnActionMayReplaceItsGraphFromItsOwnRoutine) {
    // The graph passed in is a temporary that is gone before the first frame, so the machine has
    // to hold what it runs by itself.
    StateMachine& machine = Machine(GraphBuilder("first").State("A").Action<Replacer>().Build());
    Frames(3);
    EXPECT_EQ(machine.ActiveStateName(), "Idle");
    EXPECT_EQ(Journal(), (Lines{"after replacing, still here", "replacer gone"}));
}

class FinishLater : public engine::fsm::Action {
public:
    void OnEnter() override { StartRoutine(Wait()); }

private:
    engine::Routine Wait() {
        co_await engine::Seconds(0.1f);
        Journal().push_back("finishing");
        // Finishing leads out of the state that owns this routine, and leaving a state stops its
        // routines. The journal line after it shows that the routine still gets to carry on past
        // this call.
        Finish();
        Journal().push_back("after finish");
    }
};

TEST_F(FsmTest, AnActionFinishingFromARoutineMovesTheGraphOn) {
    auto graph = GraphBuilder("later")
                     .State("A").Action<FinishLater>().On("FINISHED", "B").On("SKIP", "C")
                     .State("B").On("AGAIN", "A")
                     .State("C")
                     .Build();
    StateMachine& machine = Machine(graph);
    // The wait of 0.1 s has to be still running after 3 frames and over after 7, so these counts
    // depend on the harness's frame length.
    Frames(3);
    EXPECT_EQ(machine.ActiveStateName(), "A");
    Frames(4);
    EXPECT_EQ(machine.ActiveStateName(), "B");
    // Leaving the state while the wait runs stops it, so no late finish arrives anywhere.
    machine.SendEvent("AGAIN");
    machine.SendEvent("SKIP");
    // Longer than the 7 frames within which the first wait ended, so a wait that survived SKIP
    // would have written a second "finishing" by now.
    Frames(10);
    EXPECT_EQ(machine.ActiveStateName(), "C");
    EXPECT_EQ(Journal(), (Lines{"finishing", "after finish"}));
}

TEST_F(FsmTest, DisablingLeavesTheStateAndEnablingStartsOverKeepingVariables) {
    auto graph = GraphBuilder("restart")
                     .Int("n", 1)
                     .State("A").Action("Probe", {{"label", "a"}}).On("NEXT", "B")
                     .State("B").Action("Probe", {{"label", "b"}})
                     .Build();
    StateMachine& machine = Machine(graph);
    Frames(1);
    machine.SendEvent("NEXT");
    // Differs from the 1 the graph declares, so the check after the restart can tell a kept value
    // from a reset one.
    ASSERT_TRUE(machine.Variables().SetInt("n", 7));
    machine.SetEnabled(false);
    EXPECT_EQ(machine.ActiveStateName(), "");
    // Sent while disabled, this is dropped and not stored; a stored NEXT would take the machine
    // from A to B once it is enabled again.
    machine.SendEvent("NEXT");
    machine.SetEnabled(true);
    EXPECT_EQ(machine.ActiveStateName(), "A");
    EXPECT_EQ(machine.Variables().GetInt("n"), 7);
    EXPECT_EQ(Journal(), (Lines{"a enter", "a exit", "b enter", "b exit", "a enter"}));
}

TEST_F(FsmTest, StatesThatLeadIntoEachOtherForeverDoNotHangTheFrame) {
    // States without actions count as finished on entering, so A and B hand FINISHED back and
    // forth with nothing to wait for.
    auto graph = GraphBuilder("loop").State("A").On("FINISHED", "B").State("B").On("FINISHED", "A").Build();
    StateMachine& machine = Machine(graph);
    Frames(2);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "without end"));
    // The machine is left in one of the two states. Which one depends on where the chain was cut
    // off, so the name is not checked.
    EXPECT_FALSE(machine.ActiveStateName().empty());
}

TEST_F(FsmTest, ACopiedMachineRunsTheSameGraphWithTheOriginalsValues) {
    auto graph = GraphBuilder("copy").Text("who", "first").State("A").Build();
    auto original = engine::SceneObject::CreateTemplate("template");
    auto& machine = original->Add<StateMachine>();
    ASSERT_TRUE(machine.Use(graph).ok());
    // Changed on the machine after the graph was set, so a copy that took its values from the
    // graph would still say "first".
    ASSERT_TRUE(machine.Variables().SetText("who", "changed"));
    auto* copy = engine::Copy(machine);
    ASSERT_NE(copy, nullptr);
    Frames(1);
    EXPECT_EQ(copy->ActiveStateName(), "A");
    EXPECT_EQ(copy->Variables().GetText("who"), "changed");
}

}  // namespace
}  // namespace fsmtest
