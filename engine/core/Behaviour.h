#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace engine {

namespace detail {
struct BehaviourAccess;
}

// A component with the lifecycle callbacks. Override the hooks you need:
//  OnCreated       once, when the object is first active (or the component is added to an active one)
//  OnEnabled    each time it becomes enabled and active
//  OnFirstFrame  once, before its first OnPhysicsStep / OnFrame
//  OnPhysicsStep every fixed step; OnFrame / OnLateFrame every frame
//  OnDisabled   each time it stops being enabled and active (also before destruction)
//  OnDestroyed   once, when destroyed, if OnCreated ran
class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& other);
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy: the callbacks are running.
    bool IsRunning() const { return live_; }

    // Runs the routine now up to its first wait. Routines end, without resuming, when this
    // behaviour is destroyed or its object becomes inactive (disabling the behaviour alone
    // leaves them running). On an inactive object nothing starts and a warning is logged.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Timed calls: once after `delay` seconds of scaled time, or repeatedly every `interval`
    // seconds after that. A delay (or interval) of zero or less means the next frame.
    // They are cancelled when the behaviour is disabled, deactivated or destroyed.
    void CallLater(std::function<void()> call, float delay);
    void CallEvery(std::function<void()> call, float delay, float interval);
    void CancelCalls();
    bool HasPendingCalls() const;

protected:
    virtual void OnCreated() {}
    virtual void OnEnabled() {}
    virtual void OnFirstFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnFrame() {}
    virtual void OnLateFrame() {}
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}
    virtual void OnFocusChanged(bool /*focused*/) {}
    virtual void OnQuitting() {}

private:
    friend struct detail::BehaviourAccess;
    RoutineHandle StartTask(Routine routine, bool timedCall);

    std::vector<uint32_t> tasks_;     // started routines and timed calls still running
    int32_t dispatchSlot_ = -1;       // place in the per-frame list, -1 when not in it
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool live_ = false;               // OnEnabled delivered and not yet matched by OnDisabled
    bool dying_ = false;
};

}  // namespace engine
