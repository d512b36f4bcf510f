#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ComponentType.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {

class SceneObject;
class Transform;
class Component;

namespace detail {
struct ComponentAccess;
struct CallbackList;
inline constexpr int kCallbackLists = 3;  // physics step, frame, late frame
}  // namespace detail

// Something attached to a scene object: data as public fields, component as callbacks.
// Override the callbacks you need:
//  OnCreated       once, when the object is first active (or the component is added to an active one)
//  OnEnabled       each time it becomes enabled and active
//  OnFirstFrame    once, before its first OnPhysicsStep / OnFrame
//  OnPhysicsStep   every fixed step; OnFrame / OnLateFrame every frame
//  OnDisabled      each time it stops being enabled and active (also before destruction)
//  OnDestroyed     once, when destroyed, if OnCreated ran
class Component : public Object {
public:
    Component() = default;
    Component(const Component& other);
    ~Component() override;

    SceneObject& sceneObject() const { return *sceneObject_; }
    bool IsAttached() const { return sceneObject_ != nullptr; }
    Transform& transform() const;
    const std::string& tag() const;
    bool HasTag(std::string_view tag) const;

    template <class T>
    T* Find() const;
    // This component as a T (its own type, a base or an interface), or null when it is not
    // one; answered by the registry, as Find is.
    template <class T>
    T* As();

    // The registered type of this component (its most derived type).
    const ComponentType& Type() const { return *type_; }

    // Makes an unattached copy for a copied hierarchy. The default is the registered type's
    // copier (its copy constructor); override for components that need more. A null result
    // means "cannot be copied".
    virtual std::unique_ptr<Component> Clone() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy: the callbacks are running.
    bool IsRunning() const { return live_; }

    // Runs the routine now up to its first wait. Routines end, without resuming, when this
    // component is destroyed or its object becomes inactive (disabling the component alone
    // leaves them running). On an inactive object nothing starts and a warning is logged.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Timed calls: once after `delay` seconds of scaled time, or repeatedly every `interval`
    // seconds after that. A delay (or interval) of zero or less means the next frame.
    // They are cancelled when the component is disabled, deactivated or destroyed.
    void CallLater(std::function<void()> call, float delay);
    void CallEvery(std::function<void()> call, float delay, float interval);
    void CancelCalls();
    bool HasPendingCalls() const;

protected:
    virtual void OnCreated() {}
    virtual void OnEnabled() {}
    // An override may call these. When the registry could not tell whether a type overrides
    // them (a final type, a private override), reaching the default means it does not, and
    // the component leaves that list: it is called at most once for nothing. (Such a type
    // whose override calls the default leaves the list too; the types the registry can see
    // into may call it freely.)
    virtual void OnFirstFrame() {}
    virtual void OnPhysicsStep() { ReachedDefault(detail::kCallsPhysicsStep); }
    virtual void OnFrame() { ReachedDefault(detail::kCallsFrame); }
    virtual void OnLateFrame() { ReachedDefault(detail::kCallsLateFrame); }
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}
    virtual void OnFocusChanged(bool /*focused*/) {}
    // The object was moved under another parent (or made a root). Its transform's pose
    // notice (Transform::OnPoseChanged) comes with it.
    virtual void OnParentChanged() {}
    // A child object was added, removed (also by destruction) or moved in the child order.
    virtual void OnChildrenChanged() {}
    virtual void OnQuitting() {}

private:
    friend struct detail::ComponentAccess;
    friend class SceneObject;
    RoutineHandle StartTask(Routine routine, bool timedCall);
    void ReachedDefault(uint8_t callback) {
        if (!type_ || !(type_->SeenCallbacks() & callback)) callbacks_ &= static_cast<uint8_t>(~callback);
    }

    SceneObject* sceneObject_ = nullptr;
    const ComponentType* type_ = nullptr;
    std::vector<uint32_t> tasks_;     // started routines and timed calls still running
    int32_t order_ = 0;               // execution order of the type: lower runs first
    int32_t slots_[detail::kCallbackLists] = {-1, -1, -1};  // place in each per-frame list
    uint8_t callbacks_ = detail::kCallsAll;
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool live_ = false;               // OnEnabled delivered and not yet matched by OnDisabled
    bool dying_ = false;
};

}  // namespace engine

// How a C++ type becomes a registered component type; then the scene object, since
// components are always used together with it.
#include "engine/core/ComponentTypeOf.h"
#include "engine/core/SceneObject.h"
