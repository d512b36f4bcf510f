#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Object;

namespace detail {
// Shared by an object and every Ref to it, so a Ref can tell that its object is gone
// without owning it. Single-threaded by design: the count is not atomic.
struct ComponentAccess;
struct RefBlock {
    Object* object = nullptr;
    uint32_t count = 0;
};
}  // namespace detail

// Base of everything the engine manages by identity: scene objects, components, scenes.
// A copy (used when a hierarchy is copied) gets a fresh identity and no handles.
class Object {
public:
    Object();
    explicit Object(std::string name);
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    uint64_t Id() const { return id_; }

    // True once the object has been destroyed (callbacks done); its memory may still be
    // around until the end of the frame, but every Ref to it already reads as null.
    bool IsDestroyed() const { return destroyed_; }

    detail::RefBlock* RefBlockForHandles() const;

private:
    friend struct detail::ComponentAccess;
    // Ends the object's identity early: every Ref turns null now, memory goes later.
    void MarkDestroyed();

    std::string name_;
    uint64_t id_;
    mutable detail::RefBlock* block_ = nullptr;
    bool destroyed_ = false;
};

// Destroys a scene object (with its children) or a component at the end of the frame,
// or at the end of the first frame at least `delay` seconds of scaled time from now.
void Destroy(Object& object, float delay = 0.0f);

// Destroys now: callbacks run at once and every Ref turns null; the memory itself is
// released at the end of the frame, so it is safe from inside the object's own callbacks.
void DestroyNow(Object& object);

}  // namespace engine
