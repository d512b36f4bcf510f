#pragma once
// What a component hears of the hulls of its object meeting others. A component implements
// this interface next to Component; the world calls it in the fixed-step phase, after the
// step, for every running (enabled, active) component of both objects that implements it.
//
//   class Target : public engine::Component, public engine::physics::PhysicsEvents {
//       void OnOverlapBegan(engine::physics::Hull& other) override { ... }
//   };
//
// Overlaps are reported when either hull is a trigger: began, then continues once per step
// while they overlap, then ended. Contacts between two solid hulls (at least one on a moving
// body) report began and ended. A handler may destroy, disable or move either object: what
// is gone is not reported further. A hull that leaves its world (disabled, destroyed, its
// object deactivated) ends its overlaps and contacts without an ended report.

#include <glm/glm.hpp>

namespace engine::physics {

class Hull;

struct Contact {
    Hull* other = nullptr;       // the other object's hull
    glm::vec3 point{0.0f};       // a touching point, world space
    glm::vec3 normal{0.0f};      // from the other hull towards this one
    glm::vec3 relativeVelocity{0.0f};  // the other body's velocity minus this one's
};

class PhysicsEvents {
public:
    virtual ~PhysicsEvents() = default;
    virtual void OnOverlapBegan(Hull& /*other*/) {}
    virtual void OnOverlapContinues(Hull& /*other*/) {}
    virtual void OnOverlapEnded(Hull& /*other*/) {}
    virtual void OnContactBegan(const Contact& /*contact*/) {}
    virtual void OnContactEnded(const Contact& /*contact*/) {}
};

}  // namespace engine::physics
