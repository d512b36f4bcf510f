// Cost of the frame loop: per-frame callbacks of many behaviours, and routines waiting on time.

#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
uint64_t resumed = 0;

class Spinner : public engine::Behaviour {
public:
    float angle = 0;

protected:
    void OnFrame() override { angle += 1.0f; }
};

// Runs `routines` routines, each waiting its own fixed time again and again.
class Sleeper : public engine::Behaviour {
public:
    int routines = 1;
    float maxWait = 0;

protected:
    void OnFirstFrame() override {
        for (int i = 0; i < routines; ++i) StartRoutine(Loop(maxWait > 0 ? engine::Random::Range(0.0f, maxWait) : 0.0f));
    }
    static engine::Routine Loop(float wait) {
        for (;;) {
            co_await engine::Seconds(wait);
            ++resumed;
        }
    }
};

double Nanoseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - since).count();
}

void Fresh() {
    engine::Engine::Reset();
    engine::Log::Silence();
    engine::Random::Seed(1);
}

// One frame (fixed step, OnFrame and OnLateFrame dispatch) divided by the behaviour count.
void BM_BehaviourUpdates(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Fresh();
    for (int i = 0; i < count; ++i) engine::SceneObject::Create("o")->Add<Spinner>();
    engine::Engine::Step(kFrame);  // OnFirstFrame runs here
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) engine::Engine::Step(kFrame);
    state.counters["ns_per_behaviour"] = Nanoseconds(begin) / (static_cast<double>(state.iterations()) * count);
    engine::Engine::Reset();
}
BENCHMARK(BM_BehaviourUpdates)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One frame divided by the routines resumed in it. Args: routines, behaviours owning them,
// longest wait in milliseconds (0: every routine resumes every frame; otherwise each routine
// waits its own random time up to that).
void BM_RoutinesWaitingOnTime(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int hosts = static_cast<int>(state.range(1));
    Fresh();
    for (int i = 0; i < hosts; ++i) {
        auto& s = engine::SceneObject::Create("o")->Add<Sleeper>();
        s.routines = count / hosts;
        s.maxWait = static_cast<float>(state.range(2)) / 1000.0f;
    }
    engine::Engine::Step(kFrame);
    resumed = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) engine::Engine::Step(kFrame);
    const double ns = Nanoseconds(begin);
    state.counters["resumed_per_frame"] = static_cast<double>(resumed) / static_cast<double>(state.iterations());
    state.counters["ns_per_resume"] = resumed ? ns / static_cast<double>(resumed) : 0.0;
    engine::Engine::Reset();
}
BENCHMARK(BM_RoutinesWaitingOnTime)
    ->ArgNames({"routines", "behaviours", "max_wait_ms"})
    ->Args({10000, 100, 0})
    ->Args({10000, 100, 10})
    ->Args({10000, 100, 100})
    ->Args({10000, 10000, 0})
    ->Args({10000, 10000, 100})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
