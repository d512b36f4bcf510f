#pragma once

#include <compare>
#include <cstddef>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/core/Object.h"

namespace engine {

namespace detail {

// Handles hold Objects; the type they are asked for may also be an interface that objects
// implement, which is reached by a cast that checks. Everything else derives from Object and
// needs none.
template <class T>
T* FromObject(Object* object) {
    if constexpr (std::is_convertible_v<T*, Object*>)
        return static_cast<T*>(object);
    else
        return dynamic_cast<T*>(object);
}
template <class T>
Object* ToObject(T* object) {
    if constexpr (std::is_convertible_v<T*, Object*>)
        return object;
    else
        return dynamic_cast<Object*>(object);
}

class RefBase;
// While a hierarchy is being copied, every Ref created or assigned is noted here so that
// handles pointing into the original can be moved to the copies afterwards.
struct RefTracker {
    virtual void Track(RefBase* ref) = 0;
    virtual void Untrack(RefBase* ref) = 0;

protected:
    ~RefTracker() = default;
};
inline RefTracker* activeRefTracker = nullptr;

// A handle that reads as null was followed: says which kind of handle, and whether its object
// was destroyed or it never had one, then stops the program (debug builds).
[[noreturn]] void FollowedNullRef(const char* type, bool wasSet);

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(Object* object) : block_(object ? object->RefBlockForHandles() : nullptr) {
        Acquire();
        Note();
    }
    RefBase(const RefBase& other) : block_(other.block_) {
        Acquire();
        Note();
    }
    RefBase(RefBase&& other) noexcept : block_(std::exchange(other.block_, nullptr)) { Note(); }
    RefBase& operator=(const RefBase& other) {
        if (block_ != other.block_) {
            Release();
            block_ = other.block_;
            Acquire();
        }
        Note();
        return *this;
    }
    RefBase& operator=(RefBase&& other) noexcept {
        if (this != &other) {
            Release();
            block_ = std::exchange(other.block_, nullptr);
        }
        Note();
        return *this;
    }
    ~RefBase() {
        if (activeRefTracker) [[unlikely]]
            activeRefTracker->Untrack(this);
        Release();
    }

    Object* Target() const { return block_ ? block_->object : nullptr; }
    // Whether it was ever pointed at an object (that may since have been destroyed).
    bool WasSet() const { return block_ != nullptr; }
    void Retarget(Object* object) {
        Release();
        block_ = object ? object->RefBlockForHandles() : nullptr;
        Acquire();
    }

private:
    void Acquire() {
        if (block_) ++block_->count;
    }
    void Release() {
        if (block_ && --block_->count == 0) delete block_;
        block_ = nullptr;
    }
    void Note() {
        if (activeRefTracker) [[unlikely]]
            activeRefTracker->Track(this);
    }

    detail::RefBlock* block_ = nullptr;
};
}  // namespace detail

// A non-owning handle to an engine object. Reads as null once the object is destroyed,
// so it is the way to keep a scene object or component across frames.
template <class T>
class Ref : private detail::RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : RefBase(detail::ToObject(object)) {}
    Ref(T& object) : RefBase(detail::ToObject(&object)) {}
    template <class U>
        requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
    Ref(const Ref<U>& other) : RefBase(detail::ToObject(other.Get())) {}

    T* Get() const { return detail::FromObject<T>(Target()); }
    T* operator->() const { return Followed(); }
    T& operator*() const { return *Followed(); }
    explicit operator bool() const { return Target() != nullptr; }

    void Reset() { Retarget(nullptr); }

    // A handle to a more derived type, or null when the object is not one.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    T* Followed() const {
        T* object = Get();
#ifndef NDEBUG
        if (!object) [[unlikely]]
            detail::FollowedNullRef(typeid(T).name(), WasSet());
#endif
        return object;
    }
};

}  // namespace engine
