#pragma once

#include <cstdint>
#include <functional>

namespace engine {

// The parts of a frame, in the order Engine::Step runs them.
enum class Phase : uint8_t {
    Poll,       // transports (HTTP completions, packets), work handed back from worker threads
    Input,      // devices are read; pressed and released this frame are decided
    FixedStep,  // once per fixed step: OnPhysicsStep, then physics, then contact callbacks
    Frame,      // OnFirstFrame of new components, OnFrame, then routines whose wait has ended
    Late,       // OnLateFrame, tweens, animation, cameras
    Layout,     // UI layout settles, then the event system dispatches pointer events
    Send,       // dirty synchronized state goes out
    Render,     // drawing, then routines waiting for the frame to be drawn
    Destroy,    // what was destroyed this frame: callbacks, then memory
};
inline constexpr int kPhaseCount = 9;

using SystemId = uint64_t;

// Where the engine's own work sits inside its phase; modules place theirs around these.
struct SystemOrder {
    static constexpr int kTransports = 0;           // Poll: Engine::AddTransportPoller
    static constexpr int kDevices = 0;              // Input: Engine::AddInputPoller
    static constexpr int kComponentCallbacks = 0;   // FixedStep, Frame, Late: the components' callbacks
    static constexpr int kPhysics = 100;            // FixedStep: Engine::AddPhysicsStepper
    static constexpr int kRoutines = 100;           // Frame: scene loads that are due, then routines
    static constexpr int kFrameDrawnWaits = 1000;   // Render: routines waiting for FrameDrawn
    static constexpr int kDestruction = 0;          // Destroy
};

// The frame's work, as systems registered into phases. Within a phase systems run by
// order, then in the order they were added. A system may add or remove systems while it
// runs: a removed one is skipped (the rest of the walk is not disturbed), one added to
// the phase that is running waits for the next frame. Registrations outlive Engine::Reset.
class Systems {
public:
    static SystemId Add(Phase phase, int order, std::function<void()> run);
    static void Remove(SystemId id);
    // Systems registered in the phase, the engine's own included.
    static int Count(Phase phase);
};

}  // namespace engine
