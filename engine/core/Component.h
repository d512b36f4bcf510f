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

namespace engine::detail {

// Tells which per-frame callbacks a component type overrides: a derived class may name the
// protected callbacks, and a pointer to one has the type of the class that declared it.
// Where the override cannot be seen (a private override, a final class) the callback is
// assumed overridden; the base version then takes the component off the list on its first call.
template <class T>
struct CallbackProbe : T {
#define ENGINE_CALLBACK_BIT_(Callback, Bit)                                                              \
    if constexpr (requires { &CallbackProbe::Callback; }) {                                            \
        seen |= Bit;                                                                                      \
        if constexpr (!std::is_same_v<decltype(&CallbackProbe::Callback), void (Component::*)()>) bits |= Bit; \
    } else {                                                                                              \
        bits |= Bit;                                                                                      \
    }
    static constexpr uint8_t Bits() {
        uint8_t bits = 0, seen = 0;
        ENGINE_CALLBACK_BIT_(OnFirstFrame, kCallsFirstFrame)
        ENGINE_CALLBACK_BIT_(OnPhysicsStep, kCallsPhysicsStep)
        ENGINE_CALLBACK_BIT_(OnFrame, kCallsFrame)
        ENGINE_CALLBACK_BIT_(OnLateFrame, kCallsLateFrame)
        (void)seen;
        return bits;
    }
    static constexpr uint8_t Seen() {
        uint8_t bits = 0, seen = 0;
        ENGINE_CALLBACK_BIT_(OnFirstFrame, kCallsFirstFrame)
        ENGINE_CALLBACK_BIT_(OnPhysicsStep, kCallsPhysicsStep)
        ENGINE_CALLBACK_BIT_(OnFrame, kCallsFrame)
        ENGINE_CALLBACK_BIT_(OnLateFrame, kCallsLateFrame)
        (void)bits;
        return seen;
    }
#undef ENGINE_CALLBACK_BIT_
};

template <class T>
constexpr uint8_t CallbacksOf() {
    if constexpr (std::is_final_v<T>)
        return kCallsAll;
    else
        return CallbackProbe<T>::Bits();
}

template <class T>
constexpr uint8_t SeenCallbacksOf() {
    if constexpr (std::is_final_v<T>)
        return 0;
    else
        return CallbackProbe<T>::Seen();
}

// A component type runs its per-frame callbacks before types of a higher order (default 0)
// when it declares `static constexpr int kExecutionOrder = ...;`.
template <class T>
constexpr int32_t ExecutionOrderOf() {
    if constexpr (requires { T::kExecutionOrder; })
        return static_cast<int32_t>(T::kExecutionOrder);
    else
        return 0;
}

template <class T>
const void* IsKindOf(const Component& c) {
    if constexpr (std::is_base_of_v<T, Component>)
        return static_cast<const T*>(&c);
    else {
        static_assert(std::is_polymorphic_v<T>, "look up components by a component type or an interface with virtual functions");
        return dynamic_cast<const T*>(&c);
    }
}

template <class T>
uint32_t KeyOf() {
    static const uint32_t key = NewLookupKey(&IsKindOf<T>);
    return key;
}

// The component as T, once the registry said it is one (key is T's lookup key). An interface
// part is found at the offset the registry learnt for the component's type.
template <class T>
T* ComponentAs(Component* c, uint32_t key) {
    if constexpr (std::is_base_of_v<Component, T>)
        return static_cast<T*>(c);
    else
        return static_cast<T*>(static_cast<void*>(reinterpret_cast<char*>(c) + c->Type().OffsetOf(key)));
}

// Shared records that hold handles are not shared by a copy: it gets its own record, made
// while the copy is being tracked, so the handles inside point into the copied hierarchy.
template <class T>
void RenewSharedHandles(T& copy) {
    ForEachField(copy, [](std::string_view, auto& field) {
        using F = std::remove_cvref_t<decltype(field)>;
        if constexpr (IsSharedPtr<F>::value) {
            using E = typename F::element_type;
            if constexpr (HoldsHandles<F>() && std::is_copy_constructible_v<E> && !std::is_const_v<E>) {
                // A record of a derived type stays shared rather than being cut down to E.
                bool exact = static_cast<bool>(field);
                if constexpr (std::is_polymorphic_v<E>) exact = exact && typeid(*field) == typeid(E);
                if (exact) field = std::make_shared<E>(*field);
            }
        }
    });
}

template <class T>
std::unique_ptr<Component> CopyByType(const Component& original) {
    auto copy = std::make_unique<T>(static_cast<const T&>(original));
    if constexpr (HasFields<T>) RenewSharedHandles(*copy);
    return copy;
}

template <class T>
const ComponentType& MakeComponentType() {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    ComponentTypeInit init{};
    if constexpr (requires { EngineComponentName(std::type_identity<T>{}); }) {
        init.name = std::string(EngineComponentName(std::type_identity<T>{}));
        init.named = true;
    } else {
        init.name = ReadableTypeName(typeid(T));
    }
    init.cppType = &typeid(T);
    init.key = KeyOf<T>();
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        init.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>) init.copy = &CopyByType<T>;
    init.self = [](Component& c) -> void* { return static_cast<T*>(&c); };
    init.fields = FieldsOf<T>();
    init.callbacks = CallbacksOf<T>();
    init.seenCallbacks = SeenCallbacksOf<T>();
    init.order = ExecutionOrderOf<T>();
    return AddComponentType(std::move(init));
}

}  // namespace engine::detail

// Components are always used together with their scene object.
#include "engine/core/SceneObject.h"
