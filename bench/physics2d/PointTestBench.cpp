// Goal: a point test against 1,000 2D colliders takes at most 5 µs. The colliders (boxes,
// circles and polygons) are spread over a 100 × 100 area with overlaps; the points asked
// change every time, and about half of them lie inside at least one collider.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/BoxArea2D.h"
#include "engine/physics2d/CircleArea2D.h"
#include "engine/physics2d/Stage2D.h"
#include "engine/physics2d/PolygonArea2D.h"

namespace {

using namespace engine;
using namespace engine::physics2d;

void Build(int count) {
    Log::Silence();
    Engine::Reset();
    Random::Seed(7);
    for (int i = 0; i < count; ++i) {
        Ref<SceneObject> go = SceneObject::Create("c");
        go->transform().SetPosition({Random::Range(0.0f, 100.0f), Random::Range(0.0f, 100.0f), Random::Range(-5.0f, 5.0f)});
        switch (i % 3) {
        case 0: go->Add<BoxArea2D>().SetSize({3, 2}); break;
        case 1: go->Add<CircleArea2D>().SetRadius(1.5f); break;
        default: go->Add<PolygonArea2D>().SetPoints({{-1, -1}, {2, -1}, {0, 2}}); break;
        }
    }
    Engine::Step(0.02f);
}

void PointTest(benchmark::State& state) {
    Build(static_cast<int>(state.range(0)));
    std::vector<glm::vec2> points;
    for (int i = 0; i < 4096; ++i) points.push_back({Random::Range(0.0f, 100.0f), Random::Range(0.0f, 100.0f)});
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        auto found = Stage2D::PointTest(points[i++ & 4095]);
        hits += !found.empty();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    Engine::Reset();
}
BENCHMARK(PointTest)->Arg(1000)->Unit(benchmark::kNanosecond);

// What the first query after code moved things pays: placing again the colliders whose
// transforms changed (the others are not looked at), out of 1,000.
void PlaceMovedColliders(benchmark::State& state) {
    Build(1000);
    std::vector<Transform*> moved;
    for (SceneObject* o : Scenes::Active().RootObjects())
        if (moved.size() < static_cast<std::size_t>(state.range(0))) moved.push_back(&o->transform());
    float dx = 0.01f;
    for (auto _ : state) {
        for (Transform* t : moved) t->Translate({dx, 0, 0}, true);
        dx = -dx;
        Stage2D::PlaceNow();
    }
    Engine::Reset();
}
BENCHMARK(PlaceMovedColliders)->Arg(0)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
