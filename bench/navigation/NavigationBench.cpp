// Goals, on the largest school sub-scene (SchoolFloor below: 60 m x 60 m, rooms, walls,
// shelves, tables, chairs and stairs, about 21,000 triangles):
//   baking it                                   <= 2 s
//   loading its baked file                      <= 20 ms
//   200 walkers walking with avoidance: one crowd update <= 1 ms (one core)
//   the nearest mesh point to a point           <= 5 us
//   a route across the scene                    <= 50 us
// Timings are wall time (UseRealTime); the CPU time is printed beside it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/Transform.h"
#include "engine/navigation/SceneWalking.h"
#include "engine/navigation/WalkMesh.h"
#include "engine/navigation/WalkMeshBaker.h"
#include "engine/navigation/WalkMeshFile.h"
#include "engine/navigation/Walker.h"

namespace {

using namespace engine;
using namespace engine::navigation;

constexpr float kSide = 60.0f;

// A floor of 1 m tiles (as modelled floors come), 6 x 6 rooms of 10 m with a door in every
// wall, shelves along two walls of each room, two tables with legs and six chairs per room,
// and four staircases of ten steps up to landings 2.5 m high.
WalkGeometry SchoolFloor() {
    WalkGeometry g;
    for (int x = 0; x < 60; ++x)
        for (int z = 0; z < 60; ++z) g.AddFloor({x + 0.5f, 0, z + 0.5f}, 1, 1, kDefaultArea);
    const float room = 10, door = 1.6f, thick = 0.2f, high = 3.0f;
    for (int line = 0; line <= 6; ++line)
        for (int segment = 0; segment < 6; ++segment) {
            const float along = segment * room, half = (room - door) / 2;
            const float at = line * room;
            // Walls along x at z = at, and along z at x = at, each with a door in its middle.
            g.AddBox({along + half / 2, high / 2, at}, {half, high, thick}, kNotWalkable);
            g.AddBox({along + room - half / 2, high / 2, at}, {half, high, thick}, kNotWalkable);
            g.AddBox({at, high / 2, along + half / 2}, {thick, high, half}, kNotWalkable);
            g.AddBox({at, high / 2, along + room - half / 2}, {thick, high, half}, kNotWalkable);
        }
    for (int rx = 0; rx < 6; ++rx)
        for (int rz = 0; rz < 6; ++rz) {
            const glm::vec3 o(rx * room, 0, rz * room);
            g.AddBox(o + glm::vec3(2.5f, 1.0f, 0.6f), {3, 2, 0.5f}, kNotWalkable);  // shelves
            g.AddBox(o + glm::vec3(7.5f, 1.0f, 0.6f), {3, 2, 0.5f}, kNotWalkable);
            g.AddBox(o + glm::vec3(0.6f, 1.0f, 2.0f), {0.5f, 2, 2.4f}, kNotWalkable);
            g.AddBox(o + glm::vec3(0.6f, 1.0f, 7.5f), {0.5f, 2, 2}, kNotWalkable);
            for (int t = 0; t < 2; ++t) {
                const glm::vec3 c = o + glm::vec3(3.5f + t * 3.5f, 0, 5.5f);
                g.AddBox(c + glm::vec3(0, 0.75f, 0), {2, 0.06f, 1}, kNotWalkable);  // top
                for (int l = 0; l < 4; ++l)
                    g.AddBox(c + glm::vec3(l % 2 ? 0.9f : -0.9f, 0.36f, l / 2 ? 0.4f : -0.4f), {0.06f, 0.72f, 0.06f},
                             kNotWalkable);
                for (int s = 0; s < 3; ++s) {  // chairs with backs, a little turned
                    g.AddBox(c + glm::vec3(-0.6f + 0.6f * s, 0.22f, 0.9f), {0.45f, 0.45f, 0.45f}, kNotWalkable,
                             10.0f * s);
                    g.AddBox(c + glm::vec3(-0.6f + 0.6f * s, 0.7f, 1.1f), {0.45f, 0.5f, 0.05f}, kNotWalkable, 10.0f * s);
                }
            }
        }
    for (int s = 0; s < 4; ++s) {
        const glm::vec3 o((s % 2) * 30 + 13, 0, (s / 2) * 30 + 12);
        for (int i = 0; i < 10; ++i)
            g.AddBox(o + glm::vec3(0, 0.125f * (i + 1), 0.3f * i), {1.5f, 0.25f * (i + 1), 0.3f}, kDefaultArea);
        g.AddBox(o + glm::vec3(0, 2.4f, 4.0f), {4, 0.2f, 2}, kDefaultArea);  // landing
        for (int l = 0; l < 4; ++l)
            g.AddBox(o + glm::vec3(l % 2 ? 1.9f : -1.9f, 1.15f, 4.0f + (l / 2 ? 0.9f : -0.9f)), {0.2f, 2.3f, 0.2f},
                     kNotWalkable);
    }
    return g;
}

const BakedWalkMesh& Baked() {
    static const BakedWalkMesh baked = [] {
        auto b = WalkMeshBaker::Bake(SchoolFloor());
        if (!b) {
            std::fprintf(stderr, "bake failed: %s\n", b.error().c_str());
            std::abort();
        }
        return std::move(b).value();
    }();
    return baked;
}

std::shared_ptr<WalkMesh> Loaded() {
    static std::shared_ptr<WalkMesh> mesh = WalkMesh::Load(Baked()).value();
    return mesh;
}

// Points spread over the scene, each near the mesh (some on shelves' footprints, which the
// query has to search around).
std::vector<glm::vec3> Spread(int count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(1.0f, kSide - 1.0f);
    std::vector<glm::vec3> points;
    for (int i = 0; i < count; ++i) points.push_back({across(random), 0.5f, across(random)});
    return points;
}

void Bake(benchmark::State& state) {
    const WalkGeometry g = SchoolFloor();
    std::size_t polygons = 0;
    for (auto _ : state) {
        auto baked = WalkMeshBaker::Bake(g);
        benchmark::DoNotOptimize(baked);
        polygons = baked ? baked->tile.size() : 0;
    }
    state.counters["triangles"] = static_cast<double>(g.TriangleCount());
    state.counters["tile_bytes"] = static_cast<double>(polygons);
    state.counters["polygons"] = Loaded()->PolygonCount();
}
BENCHMARK(Bake)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void LoadBakedFile(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "school-floor-bench.walkmesh";
    if (!WalkMeshFile::Write(path, Baked()).ok()) state.SkipWithError("cannot write the baked file");
    for (auto _ : state) {
        auto mesh = WalkMesh::LoadFile(path);
        if (!mesh) state.SkipWithError(mesh.error().c_str());
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(LoadBakedFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nearest-point queries over the points in turn (4,096 of them), with the share that found one.
void TimeNearestPoints(benchmark::State& state, const engine::navigation::WalkMesh& mesh,
                       const std::vector<glm::vec3>& points, float range) {
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto p = mesh.NearestPoint(points[i++ & 4095], range);
        found += p.has_value();
        benchmark::DoNotOptimize(p);
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

void NearestPoint(benchmark::State& state) {
    const auto mesh = Loaded();
    const float range = static_cast<float>(state.range(0));
    const std::vector<glm::vec3> points = Spread(4096, 3);
    TimeNearestPoints(state, *mesh, points, range);
}
// 2 m, and the 50 m a wandering character's spawn search uses.
BENCHMARK(NearestPoint)->Arg(2)->Arg(50)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The worst case of that spawn search: candidates up to 1 km away, most with no mesh within
// 50 m, so the search box grows to its full size before it gives up.
void NearestPointFarOff(benchmark::State& state) {
    const auto mesh = Loaded();
    std::mt19937 random(21);
    std::uniform_real_distribution<float> across(-1000.0f, 1000.0f);
    std::vector<glm::vec3> points;
    for (int i = 0; i < 4096; ++i) points.push_back({across(random), 0.0f, across(random)});
    TimeNearestPoints(state, *mesh, points, 50.0f);
}
BENCHMARK(NearestPointFarOff)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Near the mesh but off it, 10 to 40 m beyond its edge: found only once the box is large.
void NearestPointBesideTheScene(benchmark::State& state) {
    const auto mesh = Loaded();
    std::mt19937 random(23);
    std::uniform_real_distribution<float> along(0.0f, kSide), out(10.0f, 40.0f);
    std::vector<glm::vec3> points;
    for (int i = 0; i < 4096; ++i) points.push_back({kSide + out(random), 0.0f, along(random)});
    TimeNearestPoints(state, *mesh, points, 50.0f);
}
BENCHMARK(NearestPointBesideTheScene)->Unit(benchmark::kMicrosecond)->UseRealTime();

void RouteAcross(benchmark::State& state) {
    const auto mesh = Loaded();
    const bool corners = state.range(0) != 0;
    const glm::vec3 from{2, 0, 2}, to{kSide - 2, 0, kSide - 2};
    std::size_t count = 0;
    for (auto _ : state) {
        const Route route = mesh->PlanRoute(from, to);
        if (route.state != RouteState::Complete) state.SkipWithError("no route across");
        count = route.polygons.size();
        if (corners) {
            const auto c = mesh->Corners(route);
            benchmark::DoNotOptimize(c);
        }
        benchmark::DoNotOptimize(route);
    }
    state.counters["polygons"] = static_cast<double>(count);
}
BENCHMARK(RouteAcross)->ArgName("with_corners")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void CrowdUpdate(benchmark::State& state) {
    Log::Silence();
    Engine::Reset();
    WalkMesh::Install(Scenes::Active(), Loaded());
    SceneWalking& walking = Scenes::Active().Slot<SceneWalking>();
    const int count = static_cast<int>(state.range(0));
    std::mt19937 random(11);
    const std::vector<glm::vec3> starts = Spread(count, 5);
    const std::vector<glm::vec3> goals = Spread(4096, 9);
    std::vector<Walker*> walkers;
    for (int i = 0; i < count; ++i) {
        Ref<SceneObject> o = SceneObject::Create("walker");
        o->transform().SetPosition(*Loaded()->NearestPoint(starts[i], 5));
        Walker& w = o->Add<Walker>();
        w.bodyRadius = 0.3f;
        w.bodyHeight = 1.8f;
        w.topSpeed = 1.0f + static_cast<float>(i % 5) * 0.1f;
        w.precedence = static_cast<int>(random() % 100);
        w.WalkTo(goals[i]);
        walkers.push_back(&w);
    }
    std::size_t next = static_cast<std::size_t>(count);
    auto retarget = [&] {
        for (Walker* w : walkers)
            if (w->HasArrived() || (w->RouteStatus() != RouteState::Planning && w->RouteStatus() != RouteState::Complete))
                w->WalkTo(goals[next++ & 4095]);
    };
    for (int i = 0; i < 120; ++i) {  // under way, routes planned
        walking.Update(1.0f / 60);
        retarget();
    }
    for (auto _ : state) {
        walking.Update(1.0f / 60);
        state.PauseTiming();
        retarget();
        state.ResumeTiming();
    }
    int onMesh = 0, moving = 0;
    for (Walker* w : walkers) {
        onMesh += w->IsOnMesh();
        moving += glm::length(w->WalkVelocity()) > 0.1f;
    }
    state.counters["on_mesh"] = onMesh;
    state.counters["moving"] = moving;
    Engine::Reset();
}
BENCHMARK(CrowdUpdate)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
