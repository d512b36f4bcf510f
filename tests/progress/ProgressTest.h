#pragma once
// A fresh engine per test, with the helpers the progress tests share: routines started
// without an owner, frames stepped until something is true (HTTP on loopback takes real
// time), state machines built from graphs, and the learning service in-process.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/SceneObject.h"
#include "engine/fsm/Graph.h"
#include "engine/fsm/StateMachine.h"
#include "engine/routine/Routine.h"
#include "progress/LeaderboardController.h"
#include "progress/ProgressActions.h"
#include "service/LearningService.h"
#include "tests/support/Harness.h"

namespace pellowen::test {

class ProgressTest : public engine::test::EngineTest {
protected:
    // The leaderboard client is set up once per process; every case sets up its own.
    ProgressTest() {
        Action::RegisterProgressActions();
        LeaderboardController::Forget();
    }

    void Start(engine::Routine routine) { engine::StartDetachedRoutine(std::move(routine)); }

    // Steps frames until `done` holds; a test that waits longer than a few seconds has failed.
    void StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "gave up waiting";
                return;
            }
            Step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    engine::fsm::StateMachine& Machine(const engine::fsm::Graph& graph) {
        auto owner = engine::SceneObject::Create(graph.source);
        auto& machine = owner->Add<engine::fsm::StateMachine>();
        auto used = machine.Use(graph);
        EXPECT_TRUE(used) << used.error();
        return machine;
    }
    void RunUntilState(engine::fsm::StateMachine& machine, std::string_view state) {
        StepUntil([&] { return machine.ActiveStateName() == state; });
    }

    // The service with a database of its own (outside the client's data folder).
    learning::LearningService& Service() {
        if (!service_) {
            serviceDir_ = std::filesystem::path(engine.dataDir()).string() + "-service";
            std::filesystem::create_directories(serviceDir_);
            learning::ServiceOptions options;
            options.db = (serviceDir_ / "service.db").string();
            options.secret = "leaderboard secret";
            options.fastPasswordHashing = true;
            auto started = learning::LearningService::Start(options);
            EXPECT_TRUE(started) << started.error;
            service_ = std::move(started.service);
        }
        return *service_;
    }

    ~ProgressTest() override {
        LeaderboardController::Forget();
        if (service_) service_->Stop();
        std::error_code ignored;
        if (!serviceDir_.empty()) std::filesystem::remove_all(serviceDir_, ignored);
    }

    std::filesystem::path DataFile(const std::string& name) const {
        return std::filesystem::path(engine.dataDir()) / name;
    }

private:
    std::unique_ptr<learning::LearningService> service_;
    std::filesystem::path serviceDir_;
};

}  // namespace pellowen::test
