// Goals (one core, one fixed step of 0.02 s):
//  - 1,000 dynamic boxes settling on a floor plus 100 capsule characters walking: ≤ 2 ms a step;
//  - a ray cast against a scene of 10,000 static hulls: ≤ 2 µs; a character's downward ground
//    probe (0.1 above the feet, 0.3 long) in the same scene: ≤ 1 µs;
//  - 10 scenes with worlds of their own side by side, 100 walking capsules each, all stepped:
//    ≤ 5 ms.
// Steps go through Engine::Step, so the characters' OnPhysicsStep (probe and walk), the
// placing of what code moved, the poses written back and the reports are all counted.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/physics/Body.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Shapes.h"

namespace {

using namespace engine;
using namespace engine::physics;

constexpr float kStep = 0.02f;

// Walks back and forth along x between two edges, probing for ground each step as the
// character motor does, and keeping its own vertical velocity.
class Walker : public Component {
public:
    float speed = 1.5f, minX = 0, maxX = 10;
    int grounded = 0;

protected:
    void OnPhysicsStep() override {
        Body* body = sceneObject().Find<Body>();
        const glm::vec3 p = transform().Position();
        PhysicsWorld& world = *body->world();
        if (world.CastRayFirst(p + glm::vec3(0, 0.1f, 0), {0, -1, 0}, 0.3f, {0xFFFFFFFFu, false})) ++grounded;
        if (p.x > maxX) speed = -std::abs(speed);
        if (p.x < minX) speed = std::abs(speed);
        const glm::vec3 v = body->Velocity();
        body->SetVelocity({speed, v.y, 0});
    }
};

void Fresh() {
    Log::Silence();
    Engine::Reset();
    Random::Seed(11);
}

void Floor(glm::vec3 centre, glm::vec3 size) {
    Ref<SceneObject> floor = SceneObject::Create("floor");
    floor->transform().SetPosition(centre - glm::vec3(0, size.y / 2, 0));
    floor->Add<BoxHull>().SetSize(size);
}

void Characters(int count, glm::vec3 origin) {
    for (int i = 0; i < count; ++i) {
        Ref<SceneObject> c = SceneObject::Create("character");
        c->transform().SetPosition(origin + glm::vec3(Random::Range(0.0f, 20.0f), 0.02f, 1.0f * static_cast<float>(i % 50)) +
                                   glm::vec3(0, 0, 50.0f * static_cast<float>(i / 50)));
        auto& capsule = c->Add<CapsuleHull>();
        capsule.SetHeight(1.8f);
        capsule.SetRadius(0.3f);
        capsule.SetCentre({0, 0.9f, 0});
        auto& body = c->Add<Body>();
        body.SetMass(60);
        body.SetLockRotation(AxisLock::All());
        auto& walker = c->Add<Walker>();
        walker.minX = origin.x;
        walker.maxX = origin.x + 20;
        walker.speed = Random::Range(1.0f, 2.0f);
    }
}

// 1,000 boxes in 500 stacks of two, dropped from just above the floor, beside a walking crowd.
// `spacing` is between stack centres (boxes are 1 wide and turned up to 20°): at 1.5 stacks
// stand apart; at 1.2 every box's bounds overlap its neighbours', so each also meets about
// six more boxes in the narrow phase every step (a packed store room).
void BuildBoxesAndCrowd(float spacing) {
    Fresh();
    Floor({30, 0, 30}, {120, 1, 120});
    for (int i = 0; i < 1000; ++i) {
        const int column = i / 2, level = i % 2;
        Ref<SceneObject> b = SceneObject::Create("box");
        b->transform().SetPosition({spacing * static_cast<float>(column % 25), 0.55f + 1.1f * static_cast<float>(level) + 0.2f,
                                    spacing * static_cast<float>(column / 25)});
        b->transform().SetEulerAngles({0, Random::Range(0.0f, 20.0f), 0});
        b->Add<BoxHull>();
        b->Add<Body>();
    }
    Characters(100, {40, 0, 0});
    Engine::Step(kStep);
}

// The first two seconds after the drop: boxes fall, land, jostle and come to rest.
void StepBoxesSettlingAndCrowdWalking(benchmark::State& state) {
    const float spacing = static_cast<float>(state.range(0)) / 10.0f;
    int steps = 0;
    BuildBoxesAndCrowd(spacing);
    for (auto _ : state) {
        if (++steps > 100) {
            state.PauseTiming();
            BuildBoxesAndCrowd(spacing);
            steps = 1;
            state.ResumeTiming();
        }
        Engine::Step(kStep);
    }
    state.counters["bodies"] = static_cast<double>(PhysicsWorld::Shared().BodyCount());
    state.counters["pairs"] = PhysicsWorld::Shared().bullet().getPairCache()->getNumOverlappingPairs();
    Engine::Reset();
}
BENCHMARK(StepBoxesSettlingAndCrowdWalking)->Arg(15)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(500);

// Later: the boxes asleep, the crowd still walking.
void StepBoxesAtRestAndCrowdWalking(benchmark::State& state) {
    BuildBoxesAndCrowd(1.5f);
    for (int i = 0; i < 250; ++i) Engine::Step(kStep);
    int sleeping = 0;
    for (SceneObject* o : Scenes::Active().RootObjects())
        if (Body* b = o->Find<Body>(); b && b->IsSleeping()) ++sleeping;
    for (auto _ : state) Engine::Step(kStep);
    state.counters["sleeping"] = sleeping;
    Engine::Reset();
}
BENCHMARK(StepBoxesAtRestAndCrowdWalking)->Unit(benchmark::kMillisecond);

// 10,000 static boxes of varied sizes on a 100 × 100 grid two metres apart, on a floor.
void BuildStaticField() {
    Fresh();
    Floor({100, 0, 100}, {220, 1, 220});
    for (int i = 0; i < 10000; ++i) {
        Ref<SceneObject> b = SceneObject::Create("block");
        const float h = Random::Range(0.5f, 3.0f);
        b->transform().SetPosition({2.0f * static_cast<float>(i % 100), h / 2, 2.0f * static_cast<float>(i / 100)});
        b->Add<BoxHull>().SetSize({Random::Range(0.4f, 1.2f), h, Random::Range(0.4f, 1.2f)});
    }
    Engine::Step(kStep);
}

// Rays as the camera casts them: from above the field, down at a slant, at most 50 long.
void RayAgainstTenThousandStatics(benchmark::State& state) {
    BuildStaticField();
    PhysicsWorld& world = PhysicsWorld::Shared();
    std::vector<std::pair<glm::vec3, glm::vec3>> rays;
    for (int i = 0; i < 4096; ++i)
        rays.push_back({{Random::Range(0.0f, 200.0f), Random::Range(2.0f, 12.0f), Random::Range(0.0f, 200.0f)},
                        {Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, -0.2f), Random::Range(-1.0f, 1.0f)}});
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const auto& r = rays[i++ & 4095];
        auto hit = world.CastRayFirst(r.first, r.second, 50.0f);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    Engine::Reset();
}
BENCHMARK(RayAgainstTenThousandStatics)->Unit(benchmark::kMicrosecond);

// The ground probe: 0.1 above a character's feet, straight down, 0.3 long, solids only.
void GroundProbe(benchmark::State& state) {
    BuildStaticField();
    PhysicsWorld& world = PhysicsWorld::Shared();
    std::vector<glm::vec3> feet;
    for (int i = 0; i < 4096; ++i)
        feet.push_back({2.0f * static_cast<float>(Random::Range(0, 100)) + 1.0f, 0.0f,
                        2.0f * static_cast<float>(Random::Range(0, 100)) + 1.0f});  // between blocks
    const QueryFilter solids{0xFFFFFFFFu, false};
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        auto hit = world.CastRayFirst(feet[i++ & 4095] + glm::vec3(0, 0.1f, 0), {0, -1, 0}, 0.3f, solids);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    Engine::Reset();
}
BENCHMARK(GroundProbe)->Unit(benchmark::kMicrosecond);

// A server's sub-scenes: ten scenes with worlds of their own, a floor and 100 walkers each.
void StepTenSceneWorlds(benchmark::State& state) {
    Fresh();
    for (int s = 0; s < 10; ++s) {
        const std::string name = "Scenes/Sub" + std::to_string(s);
        Scenes::Register(name, [](Scene&) {
            Floor({10, 0, 50}, {60, 1, 120});
            Characters(100, {0, 0, 0});
        });
        Scenes::Load(name, LoadMode::Additive, ScenePhysics::Local);
    }
    for (int i = 0; i < 50; ++i) Engine::Step(kStep);
    for (auto _ : state) Engine::Step(kStep);
    state.counters["worlds"] = 10;
    Engine::Reset();
    Scenes::ClearRegistrations();
}
BENCHMARK(StepTenSceneWorlds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
