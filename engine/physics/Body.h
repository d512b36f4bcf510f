#pragma once
// A body that moves: the hulls of its object are its shape (see Hull). Dynamic bodies are moved
// by the world (gravity, contacts, what code pushes); kinematic ones go where code puts them
// and push dynamic ones out of the way without being pushed back.
//
// Poses: after each fixed step the world writes a moving body's pose to its transform. Code
// may set the transform at any time: a dynamic body is put there (its velocity kept), a
// kinematic one is moved there over the next step, as by MoveTo. With smoothDrawing the
// transform shows the pose between the last two steps at the time of the frame, so drawing is
// smooth when frames and steps do not line up; during the fixed steps it holds the step's pose.
// The centre of mass is the object's origin.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/SceneFieldReaders.h"

class btRigidBody;
class btCompoundShape;
class btCollisionShape;

namespace engine::physics {

class Hull;
class PhysicsWorld;
namespace detail {
struct BodyAccess;
}

enum class Motion : uint8_t { Dynamic, Kinematic };

// How a push changes the body's motion.
enum class PushKind : uint8_t {
    Force,           // newtons, spread over the coming step (mass matters)
    Acceleration,    // m/s², over the coming step (mass does not matter)
    Impulse,         // newton-seconds, at once (mass matters)
    VelocityChange,  // m/s, at once (mass does not matter)
};

// Per-axis locks in world axes.
struct AxisLock {
    bool x = false, y = false, z = false;
    static AxisLock All() { return {true, true, true}; }
    static AxisLock None() { return {}; }
    bool operator==(const AxisLock&) const = default;
};
ENGINE_FIELDS(AxisLock, x, y, z);

class Body : public Component {
public:
    Body();
    Body(const Body& other);
    ~Body() override;

    // Settings (editor-set fields) are read when the body joins its world; at run time the
    // setters change them and apply them at once.
    float mass = 1.0f;                // kilograms, at least 1e-4
    Motion motion = Motion::Dynamic;
    bool fallsWithGravity = true;
    AxisLock lockPosition, lockRotation;
    float linearDamping = 0.0f, angularDamping = 0.05f;  // 0..1
    float friction = 0.6f, bounciness = 0.0f;
    // Sweeps the body's path each step, so a small fast body (an arrow) does not pass
    // through thin walls or thin triggers between two steps.
    bool sweepFast = false;
    bool smoothDrawing = false;

    void SetMass(float kilograms);
    void SetMotion(Motion m);
    void SetFallsWithGravity(bool on);
    void SetLockPosition(const AxisLock& lock);
    void SetLockRotation(const AxisLock& lock);
    void SetDamping(float linear, float angular);
    void SetSurface(float friction, float bounciness);
    void SetSweepFast(bool on);

    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& v);
    // Angular velocity, radians per second about each world axis.
    glm::vec3 Spin() const;
    void SetSpin(const glm::vec3& radiansPerSecond);
    void Push(const glm::vec3& amount, PushKind kind = PushKind::Force);
    void PushAt(const glm::vec3& amount, const glm::vec3& worldPoint, PushKind kind = PushKind::Force);
    void Twist(const glm::vec3& amount, PushKind kind = PushKind::Force);

    // Kinematic bodies: moves there over the next step (pushing what is in the way); the
    // transform shows the pose after that step. Dynamic bodies are put there at once.
    void MoveTo(const glm::vec3& position, const glm::quat& rotation);

    // A body at rest stops being simulated until something touches or moves it.
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    // The position and rotation of the body as of the last step (or as last put).
    glm::vec3 Position() const;
    glm::quat Rotation() const;

    PhysicsWorld* world() const { return world_; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend struct detail::BodyAccess;
    void Join();
    void Leave();
    void Rebuild();
    void ApplySettings();
    void ApplyMass();

    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btRigidBody> rigid_;
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<btCollisionShape> empty_;
    std::vector<Hull*> hulls_;  // the running hulls of this object, in the shape's child order
    // Poses of the last two steps, for smooth drawing.
    glm::vec3 lastPosition_{0.0f}, drawnFromPosition_{0.0f};
    glm::quat lastRotation_{1, 0, 0, 0}, drawnFromRotation_{1, 0, 0, 0};
    bool smoothed_ = false;    // the transform holds an in-between pose
    bool moveQueued_ = false;  // a kinematic move waits for the step
    bool joined_ = false;
    int layer_ = 0;
};

ENGINE_COMPONENT(Body, mass, motion, fallsWithGravity, lockPosition, lockRotation, linearDamping, angularDamping, friction,
                 bounciness, sweepFast, smoothDrawing);
ENGINE_SCENE_FIELD_TYPES(Motion, AxisLock);

}  // namespace engine::physics
