#pragma once
// Calls that belong to an object. A handler, a request's reply or a tween's callback that is
// bound to an object is skipped once that object is destroyed, so code never has to capture a
// raw pointer and hope it is still alive.
//
// Two forms:
//  - Binding: a lifetime gate. The call runs while its object lives; what the call captured
//    stays as it was, so a gated call is never carried into a copied hierarchy.
//  - Bound<Args...>: the call receives its object as the first argument instead of capturing
//    it. Its handle is an ordinary Ref, so copying a template re-points it into the copy, and
//    the call reaches the copy's object.

#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {

class Binding {
public:
    Binding() = default;  // unbound: always alive
    explicit Binding(Object& owner) : owner_(owner), bound_(true) {}
    template <class T>
    explicit Binding(const Ref<T>& owner) : owner_(detail::ToObject(owner.Get())), bound_(true) {}

    bool IsBound() const { return bound_; }
    // False once the object it is bound to is gone; always true when unbound.
    bool Alive() const { return !bound_ || static_cast<bool>(owner_); }
    Object* Owner() const { return owner_.Get(); }

private:
    Ref<Object> owner_;
    bool bound_ = false;
};

// A call that receives the object it is bound to: fn(target, args...).
template <class... Args>
class Bound {
public:
    Bound() = default;
    template <class T, class F>
    Bound(T& target, F fn)
        : target_(detail::ToObject(&target)),
          call_([fn = std::move(fn)](Object& o, Args... args) mutable {
              std::invoke(fn, *detail::FromObject<T>(&o), std::forward<Args>(args)...);
          }) {}

    explicit operator bool() const { return static_cast<bool>(call_); }
    bool Alive() const { return static_cast<bool>(target_); }
    Object* Target() const { return target_.Get(); }

    // Runs the call when the target is alive; false when it was skipped.
    bool operator()(Args... args) {
        Object* o = target_.Get();
        if (!o || !call_) return false;
        call_(*o, std::forward<Args>(args)...);
        return true;
    }

private:
    Ref<Object> target_;
    std::function<void(Object&, Args...)> call_;
};

}  // namespace engine
