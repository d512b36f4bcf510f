// Counts heap allocations while a crowd steps: once buffers have grown, a step makes none.

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/ChoreographyBuilder.h"
#include "engine/animation/Performer.h"
#include "engine/animation/SkinPose.h"
#include "engine/core/SceneObject.h"
#include "tests/engine/animation/AnimationFixtures.h"
#include "tests/support/Harness.h"

// The replacements below pair malloc with free by design; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Switched on only around the stretches being measured, so setup and the test framework's own
// allocations stay out of the count. Atomic because the operators below serve the whole program,
// whichever thread allocates.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

namespace {
void* Allocate(std::size_t size) {
    // Relaxed order is enough: the total is all that is read, and no other data depends on when it
    // changes.
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the callers would take for a failure, so a request for
    // nothing asks for one byte.
    return std::malloc(size ? size : 1);
}
}  // namespace

// Every plain form, so each allocation and its release meet in malloc and free.
void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
// The nothrow forms hand a null back to the caller where the plain ones throw.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace engine::animation {
namespace {

using namespace test;

// Sets a goal on each reach pass, so the measured frames include the work of bending the arm.
struct Reach : Component, ReachPlanner {
    void OnReachPass(Performer& p) override {
        p.Goal(Limb::RightArm).position = {0.5f, 2, 0.5f};
        p.Goal(Limb::RightArm).positionWeight = 1;
    }
};

TEST(PerformerAllocations, SteppingMixingFadingAndReachingAllocateNothing) {
    engine::test::Harness engine;
    auto skeleton = MakeSkeleton({{"root", -1, {0, 1, 0}}, {"RightArm", 0, {0, 0.5f, 0}}, {"RightForeArm", 1, {0.3f, 0, 0}},
                                  {"RightHand", 2, {0.3f, 0, 0}}});
    // z is how far the root travels in one loop, so the three clips of the plane move at different
    // speeds. The event at 0.5 makes each loop pass through the event code too.
    auto walk = [](const char* name, float z) {
        return MakeClip(name, 1,
                        {PositionCurve(0, {0, 0.5f, 1}, {{0, 1, 0}, {0, 1.1f, z / 2}, {0, 1, z}}),
                         RotationCurve(1, {0, 1}, {TurnY(0), TurnY(40)})},
                        {{0.5f, "Step"}});  // events with no listener
    };
    ChoreographyBuilder b;
    b.Number("x").Number("y").Trigger("Wave").AddLayer("Base");
    b.AddPlane("Move", "x", "y", {{walk("idle", 0), {0, 0}}, {walk("fwd", 2), {0, 1}}, {walk("right", 1), {1, 0}}});
    b.AddState("Wave", walk("wave", 0));
    b.AddTransitionFromAny("Wave").When("Wave", Check::Fired).Blend(0.3f);
    b.AddTransition("Wave", "Move").ExitAt(0.9f).Blend(0.3f);
    auto choreography = b.Build().value();
    std::vector<Performer*> crowd;
    for (int i = 0; i < 10; ++i) {
        Ref<SceneObject> o = SceneObject::Create("c");
        o->Add<SkinPose>().skeleton = skeleton;
        Performer& p = o->Add<Performer>();
        p.choreography = choreography;
        p.moveWithRoot = true;
        o->Add<Reach>();
        crowd.push_back(&p);
    }
    // Numbers are set by index: 0 is x and 1 is y, in the order they were declared. The target for
    // x cycles over seven frames between 0.5 and about 0.93, which keeps the mix weights moving.
    // Wave is fired at frames 0, 40 and 80 while warming up and at 120 to 280 while counting, so
    // fades have run before they are measured.
    auto frame = [&](int f) {
        for (Performer* p : crowd) {
            p->SetNumber(0, 0.5f + 0.5f * static_cast<float>(f % 7) / 7, 0.1f, 0.02f);
            p->SetNumber(1, 0.3f, 0.1f, 0.02f);
            if (f % 40 == 0) p->Fire("Wave");
        }
        engine.Step();
    };
    for (int f = 0; f < 100; ++f) frame(f);  // buffers grow here
    counting = true;
    // 200 characters do not fit inside the string object itself, so this must reach operator new.
    // Without this check, a count of zero could also mean that the replacements are not in use.
    std::vector<std::string> probe{std::string(200, 'x')};  // the counter does count
    counting = false;
    ASSERT_GE(allocations.load(), 1);
    allocations = 0;
    counting = true;
    for (int f = 100; f < 300; ++f) frame(f);
    // Counting stops before the checks, because the test macros may allocate.
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // Shows that the crowd really played and moved; performers doing nothing would also allocate
    // nothing.
    EXPECT_GT(crowd[0]->sceneObject().transform().Position().z, 0.5f);
}

}  // namespace
}  // namespace engine::animation
