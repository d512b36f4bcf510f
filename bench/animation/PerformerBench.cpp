// Cost of animating a crowd: 200 characters of 30 joints, each mixing five walking clips on a
// plane of two damped parameters, always cross-fading to or from a second state, reaching
// with the right arm, and writing its palette. Timed through the frame loop (Engine::Step),
// so the figures include the late phase's walk over the performers.

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/animation/ChoreographyBuilder.h"
#include "engine/animation/Performer.h"
#include "engine/animation/SkinPose.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace {

using namespace engine;
using namespace engine::animation;

// Simulated time per frame. It is fixed, so the crowd does the same work however long a frame
// really takes.
constexpr float kFrame = 1.0f / 60.0f;
// Must equal the number of rows in the table of Humanoid: with fewer rows, the remaining ones
// would have null names.
constexpr int kJoints = 30;

double CpuNanoseconds() {
    // Counts all threads of the process, so work spread over several cores adds up and can exceed
    // the wall time.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// A humanoid of 30 joints, parents first.
SkeletonPtr Humanoid() {
    struct J {
        const char* name;
        const char* parent;
        glm::vec3 at;
    };
    // Each position is relative to the parent joint. A parent must stand above its children,
    // because the lookup below sees only the joints added so far.
    const J joints[kJoints] = {
        {"Hips", nullptr, {0, 1, 0}},           {"Spine", "Hips", {0, 0.1f, 0}},
        {"Chest", "Spine", {0, 0.15f, 0}},      {"UpperChest", "Chest", {0, 0.15f, 0}},
        {"Neck", "UpperChest", {0, 0.15f, 0}},  {"Head", "Neck", {0, 0.1f, 0}},
        {"LeftShoulder", "UpperChest", {0.05f, 0.1f, 0}}, {"LeftArm", "LeftShoulder", {0.1f, 0, 0}},
        {"LeftForeArm", "LeftArm", {0.28f, 0, 0}},        {"LeftHand", "LeftForeArm", {0.25f, 0, 0}},
        {"LeftThumb", "LeftHand", {0.03f, 0, 0.03f}},     {"LeftFingers", "LeftHand", {0.08f, 0, 0}},
        {"RightShoulder", "UpperChest", {-0.05f, 0.1f, 0}}, {"RightArm", "RightShoulder", {-0.1f, 0, 0}},
        {"RightForeArm", "RightArm", {-0.28f, 0, 0}},       {"RightHand", "RightForeArm", {-0.25f, 0, 0}},
        {"RightThumb", "RightHand", {-0.03f, 0, 0.03f}},    {"RightFingers", "RightHand", {-0.08f, 0, 0}},
        {"LeftUpLeg", "Hips", {0.1f, -0.05f, 0}},  {"LeftLeg", "LeftUpLeg", {0, -0.42f, 0}},
        {"LeftFoot", "LeftLeg", {0, -0.42f, 0}},   {"LeftToes", "LeftFoot", {0, -0.05f, 0.12f}},
        {"RightUpLeg", "Hips", {-0.1f, -0.05f, 0}}, {"RightLeg", "RightUpLeg", {0, -0.42f, 0}},
        {"RightFoot", "RightLeg", {0, -0.42f, 0}},  {"RightToes", "RightFoot", {0, -0.05f, 0.12f}},
        {"Jaw", "Head", {0, -0.03f, 0.05f}},        {"LeftEye", "Head", {0.03f, 0.05f, 0.08f}},
        {"RightEye", "Head", {-0.03f, 0.05f, 0.08f}}, {"HeadTop", "Head", {0, 0.15f, 0}},
    };
    auto s = std::make_shared<Skeleton>();
    for (const J& j : joints) {
        Joint joint;
        joint.name = j.name;
        joint.parent = j.parent ? s->FindJoint(j.parent) : -1;
        joint.position = j.at;
        s->joints.push_back(joint);
    }
    // Inverse bind matrices as loading would give them: the inverse of each joint's rest
    // pose in the skeleton's space.
    std::vector<glm::mat4> rest(kJoints);
    for (int i = 0; i < kJoints; ++i) {
        const Joint& j = s->joints[static_cast<std::size_t>(i)];
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), j.position);
        // The parent's matrix is already final here, again thanks to the order. The joints have no
        // rest rotation, so heights simply add up: Hips 1, Spine 1.1, Chest 1.25.
        rest[static_cast<std::size_t>(i)] = j.parent >= 0 ? rest[static_cast<std::size_t>(j.parent)] * local : local;
        s->joints[static_cast<std::size_t>(i)].inverseBind = glm::inverse(rest[static_cast<std::size_t>(i)]);
    }
    return s;
}

// A 1 s clip sampled at 30 frames a second, as exported: a rotation curve on every joint and
// the hips' position, each joint swinging on its own phase.
ClipPtr Clip1s(const std::string& name, float stride, float phase) {
    auto c = std::make_shared<Clip>();
    c->name = name;
    c->duration = 1;
    // 30 intervals need 31 keys, so that both 0 s and 1 s have one. A swing makes one full turn of
    // the sine in that time, so first and last key match and the clip loops without a jump.
    constexpr int kKeys = 31;
    for (int j = 0; j < kJoints; ++j) {
        Curve curve;
        curve.joint = j;
        curve.channel = Channel::Rotation;
        for (int k = 0; k < kKeys; ++k) {
            const float t = static_cast<float>(k) / (kKeys - 1);
            // At most 0.4 radians each way; the offset of 0.37 per joint keeps neighbours from
            // moving in step.
            const float a = 0.4f * std::sin(6.2831853f * t + phase + 0.37f * static_cast<float>(j));
            // The axis must have unit length for angleAxis; the remainder by 3 gives the joints
            // three different tilts.
            const glm::quat q = glm::angleAxis(a, glm::normalize(glm::vec3(1, 0.3f * static_cast<float>(j % 3), 0.2f)));
            curve.times.push_back(t);
            // Stored with w last, although the constructor of glm::quat takes it first.
            curve.values.emplace_back(q.x, q.y, q.z, q.w);
        }
        c->curves.push_back(std::move(curve));
    }
    Curve hips;
    hips.joint = 0;
    hips.channel = Channel::Position;
    for (int k = 0; k < kKeys; ++k) {
        const float t = static_cast<float>(k) / (kKeys - 1);
        hips.times.push_back(t);
        // The hips bob twice per clip, 3 cm around a height of 1, and travel along z: with a
        // stride of 1.4 they end 1.4 further on, so unlike the rotations this curve does not
        // return to its start.
        hips.values.emplace_back(0, 1 + 0.03f * std::sin(12.566f * t), stride * t, 0);
    }
    c->curves.push_back(std::move(hips));
    c->events.push_back({0.5f, "Step"});
    return c;
}

// Gives the right arm a goal at full weight on each reach pass. The target is in the character's
// own space and is turned into world space each time, so it follows the character.
class Reacher : public Component, public ReachPlanner {
public:
    glm::vec3 target{-0.5f, 1.3f, 0.4f};
    void OnReachPass(Performer& p) override {
        LimbGoal& g = p.Goal(Limb::RightArm);
        g.position = transform().PointToWorld(target);
        g.positionWeight = 1;
    }
};

ChoreographyPtr Crowd() {
    ChoreographyBuilder b;
    // The order matters: Drive sets these parameters by index, velx as 0 and vely as 1.
    b.Number("velx").Number("vely").AddLayer("Base");
    // Idle sits in the centre and the four directions at distance 1, so a point between them mixes
    // several clips.
    b.AddPlane("Move", "velx", "vely",
               {{Clip1s("idle", 0, 0), {0, 0}},
                {Clip1s("forward", 1.4f, 0.5f), {0, 1}},
                {Clip1s("back", -1, 1), {0, -1}},
                {Clip1s("left", 0, 1.5f), {-1, 0}},
                {Clip1s("right", 0, 2), {1, 0}}});
    b.AddState("Wave", Clip1s("wave", 0, 2.5f));
    return b.Build().value();
}

// Plain pointers to components that the scene keeps alive; they are valid only until
// Engine::Reset.
struct Crowd_ {
    std::vector<Performer*> performers;
    std::vector<SkinPose*> skins;
};

// args: characters, whether the joints have scene objects (as loaded models do)
Crowd_ Populate(int characters, bool jointObjects) {
    // Clears what an earlier benchmark left behind; the fixed seed makes runs comparable.
    Engine::Reset();
    Log::Silence();
    Random::Seed(1);
    // One skeleton and one choreography serve all characters, so building them is not repeated for
    // each.
    const SkeletonPtr skeleton = Humanoid();
    const ChoreographyPtr choreography = Crowd();
    Crowd_ crowd;
    for (int i = 0; i < characters; ++i) {
        Ref<SceneObject> o = SceneObject::Create("character");
        // Rows of 20: character 45 stands at x 5, z 2.
        o->transform().SetPosition({static_cast<float>(i % 20), 0, static_cast<float>(i / 20)});
        SkinPose& skin = o->Add<SkinPose>();
        skin.skeleton = skeleton;
        if (jointObjects) {
            Ref<SceneObject> armature = SceneObject::Create("Armature", &o->transform());
            for (const Joint& j : skeleton->joints) {
                // Objects are added in joint order, so the parent's index already has its object;
                // a root joint hangs from the armature.
                Transform* parent = j.parent >= 0 ? skin.jointObjects[static_cast<std::size_t>(j.parent)].Get() : &armature->transform();
                skin.jointObjects.emplace_back(&SceneObject::Create(j.name, parent)->transform());
            }
        }
        Performer& p = o->Add<Performer>();
        p.choreography = choreography;
        o->Add<Reacher>();
        crowd.performers.push_back(&p);
        crowd.skins.push_back(&skin);
    }
    // One frame before returning, so that first-frame work does not fall into a caller's timed
    // part.
    Engine::Step(kFrame);
    return crowd;
}

void Drive(Crowd_& crowd, int frame) {
    // Every character always cross-fades: a new half-second fade starts every half second.
    const bool turn = frame % 30 == 0;
    for (std::size_t i = 0; i < crowd.performers.size(); ++i) {
        Performer& p = *crowd.performers[i];
        // Each character runs 0.1 s ahead of the one before, so they do not all ask for the same
        // mix.
        const float t = static_cast<float>(frame) * kFrame + static_cast<float>(i) * 0.1f;
        // Both values stay within 0.8 either way, short of the direction clips at 1. Their
        // different speeds lead the point over the plane instead of back and forth on one line.
        p.SetNumber(0, 0.8f * std::sin(t * 0.7f), 0.1f, kFrame);
        p.SetNumber(1, 0.8f * std::cos(t * 0.5f), 0.1f, kFrame);
        // Half a second is 30 frames, the same as the interval between turns, so one fade ends as
        // the next begins.
        if (turn) p.FadeTo(p.IsInState("Move") ? "Wave" : "Move", 0.5f);
    }
}

void BM_Crowd(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    Crowd_ crowd = Populate(characters, state.range(1) != 0);
    int frame = 0;
    // One simulated second untimed, with two fades begun in it. The frame number runs on into the
    // timed loop, so the motion does not jump.
    for (int i = 0; i < 60; ++i) {
        Drive(crowd, frame++);
        Engine::Step(kFrame);
    }
    // Both clocks start after the warm-up and cover Drive as well as Step.
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = CpuNanoseconds();
    for (auto _ : state) {
        Drive(crowd, frame++);
        Engine::Step(kFrame);
    }
    const double frames = static_cast<double>(state.iterations());
    const double wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    const double cpu = (CpuNanoseconds() - cpuBegin) / 1000.0;
    state.counters["us_per_frame"] = wall / frames;
    state.counters["cpu_us_per_frame"] = cpu / frames;
    // A frame of 3000 us with 200 characters gives 15 us each.
    state.counters["cpu_us_per_character"] = cpu / frames / characters;
    std::size_t bytes = 0;
    for (Performer* p : crowd.performers) bytes += p->MemoryBytes();
    state.counters["bytes_per_character"] = static_cast<double>(bytes) / characters;
    // Reading the skins' versions and handing the sum to DoNotOptimize keeps the result in use.
    uint64_t versions = 0;
    for (SkinPose* s : crowd.skins) versions += s->version;
    benchmark::DoNotOptimize(versions);
    // Must come last: the pointers in crowd are dead after it.
    Engine::Reset();
}
// The same crowd without and with scene objects for the joints; the difference is what those
// objects cost.
BENCHMARK(BM_Crowd)->ArgNames({"characters", "joint_objects"})->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMicrosecond);

// The same crowd, only the performers' work: the frame loop's other phases left out.
void BM_CrowdAdvanceOnly(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    Crowd_ crowd = Populate(characters, false);
    int frame = 0;
    for (int i = 0; i < 60; ++i) {
        Drive(crowd, frame++);
        Engine::Step(kFrame);
    }
    const double cpuBegin = CpuNanoseconds();
    for (auto _ : state) {
        Drive(crowd, frame++);
        // Calls each performer directly instead of stepping the engine. Drive stays inside the
        // timed loop, so setting the parameters and starting fades is still counted.
        for (Performer* p : crowd.performers) p->Advance(kFrame);
    }
    state.counters["cpu_us_per_character"] = (CpuNanoseconds() - cpuBegin) / 1000.0 / static_cast<double>(state.iterations()) / characters;
    Engine::Reset();
}
BENCHMARK(BM_CrowdAdvanceOnly)->ArgNames({"characters"})->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
