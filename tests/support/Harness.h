#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace engine::test {

// Random values the test decides. Ints and floats are handed out in the order pushed;
// an int outside the asked range is clamped into it. Once a queue is empty the values come
// from a generator with a fixed seed, so a test is repeatable either way.
class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom();
    ScriptedRandom& PushInt(int value);
    ScriptedRandom& PushFloat(float value);
    int Int(int min, int maxExclusive) override;
    float Float(float min, float max) override;
    std::size_t IntsLeft() const { return ints_.size(); }
    std::size_t FloatsLeft() const { return floats_.size(); }

private:
    std::deque<int> ints_;
    std::deque<float> floats_;
    SeededRandomSource fallback_;
};

// A fresh engine for one test: the world reset, a manual clock, scripted random values,
// every log line captured, and an empty data folder set as the persistent data path.
// Everything is undone when it goes away; captured lines are printed if the test failed.
class Harness {
public:
    static constexpr float kFrame = 0.02f;

    Harness();
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    void Step(float dt = kFrame);
    void StepFrames(int frames, float dt = kFrame);
    // Frames of `dt` until `seconds` have passed (the last one shorter if need be).
    void StepSeconds(float seconds, float dt = kFrame);

    // What an app restart looks like: a fresh world that reads its stored settings again,
    // with the same data folder.
    void Restart();

    ScriptedRandom& random() { return *random_; }
    LogCapture& log() { return *log_; }
    const std::string& dataDir() const { return dataDir_; }

    // For EXPECT_TRUE: lists what was logged when the line is missing.
    ::testing::AssertionResult Logged(LogLevel level, std::string_view fragment) const;
    ::testing::AssertionResult NotLogged(LogLevel level) const;

private:
    std::string dataDir_;
    std::shared_ptr<ScriptedRandom> random_;
    std::unique_ptr<LogCapture> log_;
};

// GoogleTest fixture around a Harness, for tests that want `Step()` etc. at hand.
class EngineTest : public ::testing::Test {
protected:
    Harness engine;

    void Step(float dt = Harness::kFrame) { engine.Step(dt); }
    void StepFrames(int frames, float dt = Harness::kFrame) { engine.StepFrames(frames, dt); }
    void StepSeconds(float seconds, float dt = Harness::kFrame) { engine.StepSeconds(seconds, dt); }
    ScriptedRandom& random() { return engine.random(); }
    LogCapture& log() { return engine.log(); }
    ::testing::AssertionResult Logged(LogLevel level, std::string_view fragment) const {
        return engine.Logged(level, fragment);
    }
};

}  // namespace engine::test
