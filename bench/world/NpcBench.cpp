// Cost of a courtyard full of wandering characters: 100 of them, made by the factory from
// three templates, on a baked 40 m courtyard with a fountain, benches and planters, walking
// between 16 waypoints with avoidance. Each has a 30-joint skeleton whose idle and walk
// clips key every joint 31 times a second, the walk moving the root; the characters feed the
// choreography, take the root motion, correct their drift and run their states. Timed
// through the whole frame loop (Engine::Step) at 60 frames a second: wall time and processor
// time per frame. Goal: <= 1.5 ms per frame on one core.

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/ClipData.h"
#include "engine/animation/Performer.h"
#include "engine/animation/SkinPose.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/Transform.h"
#include "engine/navigation/WalkMesh.h"
#include "engine/navigation/Walker.h"
#include "world/npcFactory.h"
#include "world/npcIndividual.h"
#include "world/npcWaypointScript.h"

namespace {

using namespace engine;
using namespace engine::animation;
using namespace engine::navigation;

constexpr float kFrame = 1.0f / 60.0f;

// Processor time of the whole process, all threads added up, so work done on other threads is
// counted too and the figure can exceed wall time. A double holds whole nanoseconds exactly up to
// 2^53, about 104 days.
double CpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

WalkGeometry Courtyard() {
    WalkGeometry g;
    // The obstacles below have their centre at half their height, so they stand on y = 0; this
    // slab is centred at -0.25 with a height of 0.5, so its top is y = 0. Keep to that when adding
    // boxes, as the waypoints are placed at height 0.
    g.AddBox({0, -0.25f, 0}, {40, 0.5f, 40}, kDefaultArea);
    g.AddBox({0, 0.6f, 0}, {4, 1.2f, 4}, kNotWalkable);  // fountain
    for (int i = 0; i < 4; ++i) {
        // The low bit of i picks the sign of s and the next bit that of t: 0 gives (-1, -1), 1
        // gives (1, -1), 2 gives (-1, 1) and 3 gives (1, 1), one set of obstacles in each quarter.
        const float s = i % 2 ? 1.0f : -1.0f, t = i / 2 ? 1.0f : -1.0f;
        g.AddBox({10 * s, 0.5f, 10 * t}, {5, 1, 0.8f}, kNotWalkable);         // benches
        g.AddBox({15 * s, 0.4f, 3 * t}, {1.5f, 0.8f, 1.5f}, kNotWalkable);    // planters
        g.AddBox({4 * s, 0.4f, 15 * t}, {1.5f, 0.8f, 1.5f}, kNotWalkable);
    }
    return g;
}

SkeletonPtr Humanoid() {
    const char* names[] = {"Hips", "Spine", "Chest", "UpperChest", "Neck", "Head", "Jaw", "LeftEye", "RightEye", "HeadTop",
                           "LeftShoulder", "LeftArm", "LeftForeArm", "LeftHand", "LeftThumb", "LeftFingers",
                           "RightShoulder", "RightArm", "RightForeArm", "RightHand", "RightThumb", "RightFingers",
                           "LeftUpLeg", "LeftLeg", "LeftFoot", "LeftToes", "RightUpLeg", "RightLeg", "RightFoot", "RightToes"};
    // Indices into `names`, -1 for the root, with each parent listed before its children. LeftHand
    // is 13, so the thumb and fingers at 14 and 15 both hold 13.
    const int parents[] = {-1, 0, 1, 2, 3, 4, 5, 5, 5, 5, 3, 10, 11, 12, 13, 13, 3, 16, 17, 18, 19, 19, 0, 22, 23, 24, 0, 26, 27, 28};
    auto s = std::make_shared<Skeleton>();
    for (int i = 0; i < 30; ++i) {
        Joint j;
        j.name = names[i];
        j.parent = parents[i];
        j.position = i == 0 ? glm::vec3(0, 1, 0) : glm::vec3(0, 0.1f, 0);
        s->joints.push_back(j);
    }
    return s;
}

// A one-second loop: every joint swings a little (31 keys), the hips move forward by `stride`.
ClipPtr Clip1s(std::string name, float stride, float swing) {
    auto c = std::make_shared<Clip>();
    c->name = std::move(name);
    c->duration = 1;
    for (int j = 0; j < 30; ++j) {
        Curve r;
        r.joint = j;
        r.channel = Channel::Rotation;
        // Runs to 30 inclusive: the last key, at t = 1, is a full turn of the sine and matches the
        // first up to rounding, so the loop has no jump. Adding j shifts the phase, so the joints
        // do not swing in step.
        for (int k = 0; k <= 30; ++k) {
            const float t = static_cast<float>(k) / 30.0f;
            const glm::quat q = glm::angleAxis(swing * std::sin(6.2831853f * t + static_cast<float>(j)), glm::vec3(1, 0, 0));
            r.times.push_back(t);
            r.values.emplace_back(q.x, q.y, q.z, q.w);
        }
        c->curves.push_back(std::move(r));
    }
    Curve p;
    p.joint = 0;
    p.channel = Channel::Position;
    for (int k = 0; k <= 30; ++k) {
        const float t = static_cast<float>(k) / 30.0f;
        p.times.push_back(t);
        // The height bobs twice a loop (12.566 is about 4 pi) by 3 cm around 1 m, the hips' rest
        // height in Humanoid, and comes back to its start. z does not: with a stride of 1 it ends
        // 1 m ahead, which is the root motion.
        p.values.emplace_back(0, 1 + 0.03f * std::sin(12.566f * t), stride * t, 0);
    }
    c->curves.push_back(std::move(p));
    return c;
}

// Names tie this text to the code below: the clips must be called what Populate passes to Clip1s,
// and "Walking" is the state the benchmark counts at the end.
const char* kStandardCharacter = R"({
  "parameters": [{"name": "move", "type": "flag"}, {"name": "velx", "type": "number"}, {"name": "vely", "type": "number"}],
  "layers": [{
    "name": "Base",
    "states": [
      {"name": "Idle", "clip": "Idle"},
      {"name": "Walking", "line": "vely", "clips": [{"clip": "Idle", "at": 0}, {"clip": "Walk", "at": 1}]}
    ],
    "transitions": [
      {"from": "Idle", "to": "Walking", "when": [{"parameter": "move", "is": true}], "blend": 0.2},
      {"from": "Walking", "to": "Idle", "when": [{"parameter": "move", "is": false}], "blend": 0.2}
    ]
  }]
})";

// The pointers own nothing; read them before the next Engine::Reset.
struct Courtyard_ {
    std::vector<npcIndividual*> people;
};

Courtyard_ Populate(int count) {
    Engine::Reset();
    Log::Silence();
    // A fixed seed starts the random sequence at the same place on every call, so that runs can be
    // compared.
    Random::Seed(7);
    Resources::RegisterText(std::string(npcIndividual::kStandardController), kStandardCharacter);
    // Static because the library may call the benchmark function several times while it settles
    // the iteration count: the mesh is baked on the first call and only installed again on later
    // ones.
    static const std::shared_ptr<WalkMesh> mesh = WalkMesh::Bake(Courtyard()).value();
    WalkMesh::Install(Scenes::Active(), mesh);

    Ref<SceneObject> waypoints = SceneObject::Create("Waypoints");
    for (int i = 0; i < 16; ++i) {
        // Odd points lie on a 17 m ring and even ones on an 8 m ring, 22.5 degrees apart. Both
        // rings are within the courtyard's 20 m half-width, and no point falls on an obstacle.
        const float a = 6.2831853f * static_cast<float>(i) / 16.0f, r = i % 2 ? 17.0f : 8.0f;
        Ref<SceneObject> w = SceneObject::Create("Waypoint", &waypoints->transform());
        w->transform().SetPosition({r * std::cos(a), 0, r * std::sin(a)});
        w->Add<npcWaypointScript>();
    }

    const SkeletonPtr skeleton = Humanoid();
    const std::vector<ClipPtr> clips{Clip1s("Idle", 0, 0.05f), Clip1s("Walk", 1, 0.4f)};
    Ref<SceneObject> factoryObject = SceneObject::Create("NPC factory");
    npcFactory& factory = factoryObject->Add<npcFactory>();
    factory.envRange = 19;
    factory.seekRange = 2;
    for (const char* name : {"Teacher", "Librarian", "Gardener"}) {
        Ref<SceneObject> t = SceneObject::CreateTemplate(name);
        t->Add<SkinPose>().skeleton = skeleton;
        Performer& p = t->Add<Performer>();
        p.clips = clips;
        Walker& w = t->Add<Walker>();
        w.bodyRadius = 0.3f;
        w.bodyHeight = 1.8f;
        factory.NPCModels.push_back(t);
    }
    Ref<SceneObject> parent = SceneObject::Create("Characters");
    factory.NPCparent = parent;
    Courtyard_ c;
    // A null from the factory is skipped, so `people` can be shorter than `count`; the
    // "characters" counter reports how many were made.
    for (int i = 0; i < count; ++i)
        if (SceneObject* made = factory.CreateNPC()) c.people.push_back(made->Find<npcIndividual>());
    return c;
}

void BM_WanderingCourtyard(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Courtyard_ c = Populate(count);
    for (int i = 0; i < 180; ++i) Engine::Step(kFrame);  // three seconds: under way
    // Read after the warm-up, so that set-up stays out of the counters.
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = CpuNanoseconds();
    for (auto _ : state) Engine::Step(kFrame);
    const double frames = static_cast<double>(state.iterations());
    const double wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    const double cpu = (CpuNanoseconds() - cpuBegin) / 1000.0;
    int walking = 0, travelling = 0;
    // A snapshot after the last frame, not an average.
    for (npcIndividual* p : c.people) {
        walking += p->sceneObject().Find<Performer>()->IsInState("Walking");
        travelling += p->CurrentState() == "Travel";
    }
    state.counters["characters"] = static_cast<double>(c.people.size());
    state.counters["us_per_frame"] = wall / frames;
    // The goal of 1.5 ms reads as 1500 here, which for 100 characters is 15 microseconds each in
    // the next counter.
    state.counters["cpu_us_per_frame"] = cpu / frames;
    state.counters["cpu_us_per_character"] = cpu / frames / count;
    state.counters["walking"] = walking;
    state.counters["travelling"] = travelling;
    // Comes after the counters, since the loop above still reads the characters through raw
    // pointers.
    Engine::Reset();
    Resources::Unregister(npcIndividual::kStandardController);
}
BENCHMARK(BM_WanderingCourtyard)->ArgName("characters")->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
