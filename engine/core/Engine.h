#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Systems.h"

namespace engine {

using PollerId = SystemId;

// The frame loop. One thread runs everything; Step(dt) runs the phases of one frame (see
// Phase in Systems.h): poll, input, the fixed steps of StepSeconds (scaled; at most
// FrameClock::CatchUpLimit of them per frame), frame, late, layout, send, render, destroy.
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

    // Shorthands for Systems::Add at the engine's own places in the poll, input and
    // fixed-step phases.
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
