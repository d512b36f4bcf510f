/*
 * Gives a test a repeatable engine world and takes it down again. The constructor and Restart keep
 * the same order: reset the engine, set the data folder, reload the settings, install the random
 * source. Time advances through Engine::Step alone, whichever stepping method is called, and the
 * log capture spans restarts, so checks also see lines from before one.
 */
#include "tests/support/Harness.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "engine/core/AppFolders.h"
#include "engine/core/Engine.h"
#include "engine/core/Settings.h"

namespace engine::test {

ScriptedRandom::ScriptedRandom() : fallback_(20240601u) {}

ScriptedRandom& ScriptedRandom::PushInt(int value) {
    ints_.push_back(value);
    return *this;
}

ScriptedRandom& ScriptedRandom::PushFloat(float value) {
    floats_.push_back(value);
    return *this;
}

int ScriptedRandom::Int(int min, int maxExclusive) {
    if (ints_.empty()) return fallback_.Int(min, maxExclusive);
    const int v = ints_.front();
    ints_.pop_front();
    // For a range of 0 to 5 exclusive, a pushed 9 gives 4 and a pushed -1 gives 0. The range must
    // not be empty, as clamp needs its lower bound no higher than its upper one.
    return std::clamp(v, min, maxExclusive - 1);
}

float ScriptedRandom::Float(float min, float max) {
    if (floats_.empty()) return fallback_.Float(min, max);
    const float v = floats_.front();
    floats_.pop_front();
    return std::clamp(v, min, max);
}

namespace {
std::string MakeTempDir() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "school-test-XXXXXX").string();
    // mkdtemp fills in the X characters within `pattern` itself, so the result is copied into the
    // returned string before `pattern` goes.
    if (char* made = mkdtemp(pattern.data())) return made;
    ADD_FAILURE() << "cannot create a temporary data folder";
    return {};
}
}  // namespace

Harness::Harness()
    : dataDir_(MakeTempDir()), random_(std::make_shared<ScriptedRandom>()), log_(std::make_unique<LogCapture>()) {
    Engine::Reset();
    AppFolders::SetPersistentDataPath(dataDir_);
    Settings::Reload();
    Random::SetSource(random_);
}

Harness::~Harness() {
    Engine::Reset();
    Random::SetSource(nullptr);
    AppFolders::SetPersistentDataPath({});
    // Checked after the engine reset, so lines logged during the reset are printed too.
    if (::testing::Test::HasFailure() && !log_->Lines().empty()) {
        std::cerr << "-- engine log of the failed test --\n";
        for (const auto& l : log_->Lines()) std::cerr << "[" << ToString(l.level) << "] " << l.text << "\n";
    }
    log_.reset();
    std::error_code ec;
    // An empty path means no folder was made. The error code keeps a failed removal from throwing
    // out of the destructor.
    if (!dataDir_.empty()) std::filesystem::remove_all(dataDir_, ec);
}

void Harness::Step(float dt) { Engine::Step(dt); }

void Harness::StepFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) Engine::Step(dt);
}

void Harness::StepSeconds(float seconds, float dt) {
    double left = seconds;
    // 0.05 s in frames of 0.02 gives 0.02, 0.02 and 0.01. The tolerance keeps a rounding remainder
    // from adding another tiny frame.
    while (left > 1e-6) {
        const float d = static_cast<float>(std::min<double>(dt, left));
        Engine::Step(d);
        left -= d;
    }
}

void Harness::Restart() {
    Engine::Reset();
    AppFolders::SetPersistentDataPath(dataDir_);
    Settings::Reload();
    Random::SetSource(random_);
}

::testing::AssertionResult Harness::Logged(LogLevel level, std::string_view fragment) const {
    if (log_->Contains(level, fragment)) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    r << "no " << ToString(level) << " line containing \"" << fragment << "\"; logged:";
    for (const auto& l : log_->Lines()) r << "\n  [" << ToString(l.level) << "] " << l.text;
    return r;
}

::testing::AssertionResult Harness::NotLogged(LogLevel level) const {
    if (log_->Count(level) == 0) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure();
    r << ToString(level) << " lines were logged:";
    for (const auto& l : log_->Lines())
        if (l.level == level) r << "\n  " << l.text;
    return r;
}

}  // namespace engine::test
