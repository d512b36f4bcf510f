#pragma once
// A fresh engine with a data folder of its own for each test, a scripted random source, and
// frame stepping that waits for replies from real servers on loopback.

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "progress/LeaderboardController.h"
#include "accounts/DownloadAccountInfoAction.h"
#include "accounts/Kelm_CoroutineCaller.h"
#include "accounts/Kelm_Credentials.h"
#include "engine/core/AppFolders.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "social/UpdateRefererCount.h"

namespace accounts_test {

// Hands out the queued integers in order, then the fallback.
class ScriptedRandom : public engine::RandomSource {
public:
    std::deque<int> ints;
    int fallback = 12345;
    int Int(int min, int maxExclusive) override {
        lastMin = min;
        lastMaxExclusive = maxExclusive;
        if (ints.empty()) return fallback;
        const int value = ints.front();
        ints.pop_front();
        return value;
    }
    float Float(float min, float) override { return min; }
    int lastMin = 0, lastMaxExclusive = 0;
};

class AccountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Reset();
        // The process-wide account state starts empty in every test, however many run in one process.
        pellowen::Action::DownloadAccountInfoAction::AccountInfo = nullptr;
        pellowen::Action::DownloadAccountInfoAction::AccountIdInt = 0;
        UpdateRefererCount::refererCount = 0;
        pellowen::LeaderboardController::Forget();  // set up once per process, by each case here
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("accounts-test-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        engine::AppFolders::SetPersistentDataPath(dataDir_.string());
        random_ = std::make_shared<ScriptedRandom>();
        engine::Random::SetSource(random_);
    }
    void TearDown() override {
        engine::Engine::Reset();
        pellowen::LeaderboardController::Forget();
        engine::Random::SetSource(nullptr);
        engine::AppFolders::SetPersistentDataPath({});
        std::filesystem::remove_all(dataDir_);
    }

    // Steps frames until `done` holds; fails the test after ten seconds of real time.
    static bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "timed out waiting for a reply";
                return false;
            }
            engine::Engine::Step(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) engine::Engine::Step(0.02f);
    }
    // Runners alive in the scene, with the name they must carry.
    static size_t Runners() {
        size_t count = 0;
        for (auto* runner : engine::FindAllInScenes<Kelm_CoroutineCaller>()) {
            EXPECT_EQ(runner->sceneObject().name(), "Kelm_CoroutineCaller");
            ++count;
        }
        return count;
    }

    std::shared_ptr<ScriptedRandom> random_;
    engine::LogCapture log_;

private:
    std::filesystem::path dataDir_;
};

// Collects the callback texts of account operations.
struct Replies {
    std::vector<std::string> texts;
    std::function<void(const std::string&)> Callback() {
        return [this](const std::string& text) { texts.push_back(text); };
    }
    bool Arrived() const { return !texts.empty(); }
};

// The fields of a URL-encoded form body, in order, decoded once (as a server does).
std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& body);

}  // namespace accounts_test
