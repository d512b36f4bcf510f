// Goal: 10,000 running motions cost at most 50 ns each per frame. Each motion moves its own
// object's position for ever (ping-pong rounds), so every frame writes 10,000 transforms.

#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Motions.h"

namespace {

using namespace engine;

void RunningMotions(benchmark::State& state) {
    Log::Silence();
    Engine::Reset();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        Ref<SceneObject> go = SceneObject::Create("mover");
        tween::Motions::MoveLocalTo(go->transform(), {1.0f + i, 2, 3}, 1.0f + 0.001f * i)
            .Repeat(-1, tween::RepeatMode::PingPong);
    }
    Engine::Step(0.016f);
    for (auto _ : state) Engine::Step(0.016f);
    state.counters["ns_per_motion"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Engine::Reset();
}
BENCHMARK(RunningMotions)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
