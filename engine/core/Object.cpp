/*
 * Gives engine objects their identity and ends it. An object and its Refs share one block, made
 * when the first handle asks for it; marking the object destroyed clears the block's pointer, so
 * its Refs read null even while the memory lives on. Destroy only queues the object with a due
 * time, while DestroyNow passes it to SceneObjectAccess at once.
 */
#include "engine/core/Object.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

namespace {
uint64_t nextInstanceId = 1;
}

Object::Object() : Object(std::string{}) {}

Object::Object(std::string name) : name_(std::move(name)), id_(nextInstanceId++) {}

// block_ and destroyed_ keep their defaults, so Refs to the original never reach the copy.
Object::Object(const Object& other) : name_(other.name_), id_(nextInstanceId++) {}

Object::~Object() { MarkDestroyed(); }

detail::RefBlock* Object::RefBlockForHandles() const {
    if (destroyed_) return nullptr;
    // The count starts at 1 for the object's own share, so block_ stays valid even after the last
    // Ref lets go.
    if (!block_) block_ = new detail::RefBlock{const_cast<Object*>(this), 1};
    return block_;
}

void Object::MarkDestroyed() {
    destroyed_ = true;
    if (!block_) return;
    block_->object = nullptr;
    // With two Refs left the count drops from 3 to 2, and the last Ref to let go deletes the
    // block.
    if (--block_->count == 0) delete block_;
    block_ = nullptr;
}

void detail::ComponentAccess::MarkDestroyed(Object& o) { o.MarkDestroyed(); }

void Destroy(Object& object, float delay) {
    if (object.IsDestroyed()) return;
    if (dynamic_cast<Transform*>(&object)) {
        Log::Error("A transform cannot be destroyed on its own; destroy its scene object instead", &object);
        return;
    }
    if (!dynamic_cast<SceneObject*>(&object) && !dynamic_cast<Component*>(&object)) {
        Log::Error("Only scene objects and components can be destroyed", &object);
        return;
    }
    auto& w = detail::TheWorld();
    // At time 10 a delay of 2.5 gives 12.5; a negative delay counts as 0.
    w.destroyQueue.push_back({Ref<Object>(object), w.time + (delay > 0 ? delay : 0.0f)});
}

void DestroyNow(Object& object) {
    if (object.IsDestroyed()) return;
    if (auto* go = dynamic_cast<SceneObject*>(&object)) {
        detail::SceneObjectAccess::DestroyNow(*go);
    } else if (dynamic_cast<Transform*>(&object)) {
        Log::Error("A transform cannot be destroyed on its own; destroy its scene object instead", &object);
    } else if (auto* c = dynamic_cast<Component*>(&object)) {
        detail::SceneObjectAccess::DestroyComponentNow(*c);
    } else {
        Log::Error("Only scene objects and components can be destroyed", &object);
    }
}

void detail::FollowedNullRef(const char* type, bool wasSet) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type, nullptr, nullptr, &status);
    std::fprintf(stderr, "A Ref<%s> was followed %s\n", status == 0 && readable ? readable : type,
                 wasSet ? "after its object was destroyed" : "without ever having an object");
    // The demangled name is allocated with malloc; on failure it is null, which free accepts.
    std::free(readable);
    std::abort();
}

}  // namespace engine
