#pragma once

#include <cstdint>
#include <functional>

namespace engine {

using PollerId = uint64_t;

// The frame loop. One thread runs everything; Step(dt) runs one frame in this order:
//  1. transport pollers (HTTP completions, network packets)
//  2. input pollers
//  3. fixed steps of FixedDeltaTime (scaled): OnPhysicsStep, then physics steppers
//  4. OnFirstFrame of new components, then OnFrame
//  5. scene loads that are due, then routines and timed calls whose wait has ended
//  6. OnLateFrame
//  7. destruction of what was destroyed this frame (callbacks, then memory)
class Engine {
public:
    static void Step(float deltaSeconds);

    // A fresh, empty world: every scene object, template, scene and routine is dropped
    // without callbacks, time and frame count start over, and the default scene is active.
    // Registrations (scene builders, resources, pollers) stay.
    static void Reset();

    // Ends the run the way a closing app does: OnQuitting, then every object is
    // destroyed with its callbacks, and unsaved stored settings are written.
    static void Shutdown();

    static PollerId AddTransportPoller(std::function<void()> poll);
    static void RemoveTransportPoller(PollerId id);
    static PollerId AddInputPoller(std::function<void()> poll);
    static void RemoveInputPoller(PollerId id);
    // Called once per fixed step after OnPhysicsStep, with the fixed step length.
    static PollerId AddPhysicsStepper(std::function<void(float)> step);
    static void RemovePhysicsStepper(PollerId id);

    // The app gained or lost focus: OnFocusChanged on every enabled, active component.
    static void SetApplicationFocus(bool focused);
    static bool HasApplicationFocus();

    // True while Step is running.
    static bool InFrame();
};

}  // namespace engine
