#pragma once
// The solid (or trigger) shape of a scene object in a 3D physics world. On an object with a
// running Body the hulls of that object are the body's shape; otherwise each hull is static:
// it stays where its transform puts it and only moves when code moves the transform. Only the
// hulls of the body's own object belong to it; a hull on a child object is static (it follows
// its transform, but takes no part in the body's motion).
//
// A trigger hull pushes nothing and is pushed by nothing: it reports overlaps (PhysicsEvents).
// The object's layer decides what a hull meets (Layers) and which queries find it; it is read
// when the hull joins its world and whenever its transform is moved by code.
//
// Sizes are in the object's own units; the transform's world scale (its absolute value)
// stretches them.

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class btCollisionShape;
class btCollisionObject;

namespace engine::physics {

class Body;
class PhysicsWorld;
namespace detail {
struct HullAccess;
}

class Hull : public Component {
public:
    Hull();
    Hull(const Hull& other);
    ~Hull() override;

    // Settings (editor-set fields) are read when the hull joins its world; at run time the
    // setters change them and apply them at once.
    bool trigger = false;
    glm::vec3 centre{0.0f};  // the shape's middle in the object's own space
    void SetTrigger(bool on);
    void SetCentre(const glm::vec3& c);

    // The body this hull is part of, or null when it is static (or not in a world).
    Body* body() const;
    // The world it is in; null while disabled or inactive.
    PhysicsWorld* world() const { return world_; }

    // The point of this hull nearest to `point` (world space): the point itself when inside.
    // A hull outside every world answers `point`.
    glm::vec3 NearestPoint(const glm::vec3& point) const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    // The shape in the object's space, `scale` applied, without the centre offset.
    virtual std::unique_ptr<btCollisionShape> MakeShape(const glm::vec3& scale) const = 0;
    // The shape's settings changed: it is made again now.
    void Reshape();

private:
    friend struct detail::HullAccess;
    void Join();
    bool Unjoin();
    void Leave();
    // Leave, as a destructor may: without looking at the object or its other components,
    // which may be gone already (a world torn down without callbacks).
    void Drop();
    void Place();

    Ref<Body> carrier_;
    PhysicsWorld* world_ = nullptr;           // set while in a world (alone or in a body)
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> alone_;  // the static object when no body carries it
    glm::vec3 shapeScale_{1.0f};
    uint32_t id_ = 0;      // in its world, for telling pairs apart
    int layer_ = 0;
    bool placedTrigger_ = false;
    bool joined_ = false;      // enabled and active: in a world alone or through a body
    bool shapeStale_ = true;
};

}  // namespace engine::physics
