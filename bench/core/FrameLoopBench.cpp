// Cost of the frame loop: per-frame callbacks of many components, and routines waiting on time.

#include <chrono>
#include <ctime>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
uint64_t resumed = 0;

class Spinner : public engine::Component {
public:
    float angle = 0;

protected:
    void OnFrame() override { angle += 1.0f; }
};

// Runs `routines` routines, each waiting its own fixed time again and again.
class Sleeper : public engine::Component {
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

// Processor time of this process: on a machine shared with other work, wall time also counts
// the time the benchmark was not running at all.
double CpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

void Fresh() {
    engine::Engine::Reset();
    engine::Log::Silence();
    engine::Random::Seed(1);
}

// One frame (fixed step, OnFrame and OnLateFrame dispatch) divided by the component count.
void BM_ComponentUpdates(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Fresh();
    for (int i = 0; i < count; ++i) engine::SceneObject::Create("o")->Add<Spinner>();
    engine::Engine::Step(kFrame);  // OnFirstFrame runs here
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = CpuNanoseconds();
    for (auto _ : state) engine::Engine::Step(kFrame);
    state.counters["ns_per_component"] = Nanoseconds(begin) / (static_cast<double>(state.iterations()) * count);
    state.counters["cpu_ns_per_component"] =
        (CpuNanoseconds() - cpuBegin) / (static_cast<double>(state.iterations()) * count);
    engine::Engine::Reset();
}
BENCHMARK(BM_ComponentUpdates)->Arg(10000)->Unit(benchmark::kMicrosecond);

class Idle : public engine::Component {
public:
    int value = 0;
};

// A frame with many live components that override no callback: ideally the empty frame's cost.
void BM_IdleComponents(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Fresh();
    for (int i = 0; i < count; ++i) engine::SceneObject::Create("o")->Add<Idle>();
    engine::Engine::Step(kFrame);
    for (auto _ : state) engine::Engine::Step(kFrame);
    engine::Engine::Reset();
}
BENCHMARK(BM_IdleComponents)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Runs `routines` routines, each sleeping a fresh random time in [1 ms, maxWait] again and
// again, so every resume comes from a real timed wait (none can take the zero-wait path).
class TimedSleeper : public engine::Component {
public:
    int routines = 1;
    float maxWait = 1.0f;

protected:
    void OnFirstFrame() override {
        for (int i = 0; i < routines; ++i) StartRoutine(Loop(maxWait));
    }
    static engine::Routine Loop(float maxWait) {
        for (;;) {
            co_await engine::Seconds(engine::Random::Range(0.001f, maxWait));
            ++resumed;
        }
    }
};

// Frame time divided by the routines resumed in it; args: routines, owners, longest wait (ms).
void BM_TimedWaitResume(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int hosts = static_cast<int>(state.range(1));
    Fresh();
    for (int i = 0; i < hosts; ++i) {
        auto& s = engine::SceneObject::Create("o")->Add<TimedSleeper>();
        s.routines = count / hosts;
        s.maxWait = static_cast<float>(state.range(2)) / 1000.0f;
    }
    engine::Engine::Step(kFrame);
    // Let the wake times spread out before measuring.
    for (int i = 0; i < 120; ++i) engine::Engine::Step(kFrame);
    resumed = 0;
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = CpuNanoseconds();
    for (auto _ : state) engine::Engine::Step(kFrame);
    const double ns = Nanoseconds(begin), cpuNs = CpuNanoseconds() - cpuBegin;
    state.counters["resumed_per_frame"] = static_cast<double>(resumed) / static_cast<double>(state.iterations());
    state.counters["ns_per_resume"] = resumed ? ns / static_cast<double>(resumed) : 0.0;
    state.counters["cpu_ns_per_resume"] = resumed ? cpuNs / static_cast<double>(resumed) : 0.0;
    engine::Engine::Reset();
}
BENCHMARK(BM_TimedWaitResume)
    ->ArgNames({"routines", "owners", "max_wait_ms"})
    ->Args({100000, 10000, 1000})
    ->Unit(benchmark::kMicrosecond);

// World position of a leaf eight levels deep, read again and again with nothing changed.
void BM_WorldPositionDepth8(benchmark::State& state) {
    Fresh();
    engine::Transform* t = &engine::SceneObject::Create("root")->transform();
    for (int i = 0; i < 8; ++i) {
        t->SetLocalPosition({1.0f, 2.0f, 3.0f});
        t->SetLocalEulerAngles({0.0f, 10.0f, 0.0f});
        t = &engine::SceneObject::Create("child", t)->transform();
    }
    engine::Engine::Step(kFrame);
    for (auto _ : state) benchmark::DoNotOptimize(t->Position());
    engine::Engine::Reset();
}
BENCHMARK(BM_WorldPositionDepth8);

// Moving the same leaf: a write at depth 8 followed by a read.
void BM_SetPositionDepth8(benchmark::State& state) {
    Fresh();
    engine::Transform* t = &engine::SceneObject::Create("root")->transform();
    for (int i = 0; i < 8; ++i) {
        t->SetLocalPosition({1.0f, 2.0f, 3.0f});
        t = &engine::SceneObject::Create("child", t)->transform();
    }
    float x = 0;
    for (auto _ : state) {
        t->SetPosition({x += 1.0f, 0.0f, 0.0f});
        benchmark::DoNotOptimize(t->Position());
    }
    engine::Engine::Reset();
}
BENCHMARK(BM_SetPositionDepth8);

struct PartA : engine::Component {};
struct PartB : engine::Component {};
struct PartC : engine::Component {};
struct PartD : engine::Component {};
struct Probed {
    virtual ~Probed() = default;
};
struct PartE : engine::Component, Probed { int value = 0; };

// Looking up the last of five components on an object (goal: 10 ns). A chain of casts took
// 78-87 ns here; registry indices with the answers kept per type pair take 8.4 ns.
template <class Wanted>
void LookUpTheLastOfFive(benchmark::State& state) {
    Fresh();
    auto o = engine::SceneObject::Create("o");
    o->Add<PartA>();
    o->Add<PartB>();
    o->Add<PartC>();
    o->Add<PartD>();
    o->Add<PartE>();
    for (auto _ : state) benchmark::DoNotOptimize(o->Find<Wanted>());
    engine::Engine::Reset();
}

void BM_ComponentLookup(benchmark::State& state) { LookUpTheLastOfFive<PartE>(state); }
BENCHMARK(BM_ComponentLookup);

// The same through an interface that no component type derives from directly (9.5 ns: the
// interface's place in the type is learnt once, so no cast runs per lookup).
void BM_InterfaceLookup(benchmark::State& state) { LookUpTheLastOfFive<Probed>(state); }
BENCHMARK(BM_InterfaceLookup);

// One frame divided by the routines resumed in it. Args: routines, components owning them,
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
    const double cpuBegin = CpuNanoseconds();
    for (auto _ : state) engine::Engine::Step(kFrame);
    const double ns = Nanoseconds(begin), cpuNs = CpuNanoseconds() - cpuBegin;
    state.counters["resumed_per_frame"] = static_cast<double>(resumed) / static_cast<double>(state.iterations());
    state.counters["ns_per_resume"] = resumed ? ns / static_cast<double>(resumed) : 0.0;
    state.counters["cpu_ns_per_resume"] = resumed ? cpuNs / static_cast<double>(resumed) : 0.0;
    engine::Engine::Reset();
}
BENCHMARK(BM_RoutinesWaitingOnTime)
    ->ArgNames({"routines", "components", "max_wait_ms"})
    ->Args({10000, 100, 0})
    ->Args({10000, 100, 10})
    ->Args({10000, 100, 100})
    ->Args({10000, 10000, 0})
    ->Args({10000, 10000, 100})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
