#pragma once
// The engine harness plus a helper that puts a graph on a new scene object.

#include <filesystem>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "tests/support/Harness.h"
#include "Probe.h"

namespace fsmtest {

class FsmTest : public engine::test::EngineTest {
protected:
    void SetUp() override {
        Journal().clear();
        RegisterProbe();
    }

    // A machine on a new scene object; it starts on the next frame.
    engine::fsm::StateMachine& Machine(const engine::fsm::Graph& graph, std::string name = "fsm") {
        auto object = engine::SceneObject::Create(std::move(name));
        auto& machine = object->Add<engine::fsm::StateMachine>();
        EXPECT_TRUE(machine.Use(graph).ok());
        return machine;
    }

    void Frames(int count) { StepFrames(count); }
    std::filesystem::path DataDir() const { return engine.dataDir(); }
};

}  // namespace fsmtest
