/*
 * Ties a scene object's transform and hulls to one Bullet rigid body. Join enters the body in its
 * world and Rebuild gathers the hulls into a shape, applies the settings and adds the rigid body;
 * Leave undoes this but keeps the rigid body for a later Join. Poses flow both ways: Place carries
 * a changed transform to Bullet, and AfterStep writes the stepped pose back. The last two poses
 * are kept so that ShowBetweenSteps can draw in between, and BackToStepPose restores the true
 * pose. Setters store the field first and then update Bullet if the rigid body exists.
 */
#include "engine/physics/Body.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Shapes.h"
#include "engine/physics/WorldParts.h"

namespace engine::physics {

using detail::HullAccess;
using detail::ToBt;
using detail::ToGlm;
using detail::WorldAccess;

namespace {
// The lower bound for a dynamic body's mass in kilograms. Bullet takes a mass of zero to mean
// immovable, so a dynamic body must stay above it.
constexpr float kLightest = 1e-4f;

// Bullet multiplies motion by this factor per axis, so a locked axis gets 0 and a free one 1: a
// lock on y alone gives (1, 0, 1).
btVector3 Factor(const AxisLock& lock) { return {lock.x ? 0.0f : 1.0f, lock.y ? 0.0f : 1.0f, lock.z ? 0.0f : 1.0f}; }
}  // namespace

namespace detail {

void BodyAccess::Place(Body& b) {
    if (!b.rigid_) return;
    // A new scale or layer needs the shape or the world's filter made again.
    bool remake = Layers::Clamp(b.sceneObject().layer()) != b.layer_;
    // Compares each hull's scale now with the scale its shape was made for.
    for (Hull* h : b.hulls_) remake = remake || HullAccess::ScaleOf(*h) != HullAccess::ShapeScale(*h);
    if (remake) {
        b.Rebuild();
        return;
    }
    const Transform& t = b.transform();
    const glm::vec3 p = t.Position();
    const glm::quat q = t.Rotation();
    const btTransform pose = Pose(p, q);
    b.rigid_->setWorldTransform(pose);
    // A kinematic body goes there over the next step (Bullet finds its velocity from where it
    // was); a dynamic one is put there.
    if (b.motion == Motion::Dynamic) {
        // Setting both transforms makes this a jump: the drawn-from pose below is moved as well,
        // so ShowBetweenSteps does not slide the body from its old place.
        b.rigid_->setInterpolationWorldTransform(pose);
        b.rigid_->activate(true);
        b.drawnFromPosition_ = p;
        b.drawnFromRotation_ = q;
    }
    b.lastPosition_ = p;
    b.lastRotation_ = q;
    b.smoothed_ = false;
    // Refreshes the bounds in the broadphase at once, so that queries made before the next step
    // find the body at its new place.
    b.world_->bullet().updateSingleAabb(b.rigid_.get());
}

// Both sides are clamped, as layer_ holds the clamped value; a raw layer out of range would
// otherwise count as changed each time.
bool BodyAccess::LayerChanged(const Body& b) { return Layers::Clamp(b.sceneObject().layer()) != b.layer_; }

void BodyAccess::AfterStep(Body& b) {
    if (!b.rigid_) return;
    // A sleeping dynamic body has not moved, and a kinematic one moves only when MoveTo asked for
    // it, so in other cases the transform is left alone.
    const bool write = b.motion == Motion::Dynamic ? b.rigid_->isActive() : b.moveQueued_;
    if (!write) return;
    b.moveQueued_ = false;
    const btTransform& pose = b.rigid_->getWorldTransform();
    // The old last pose becomes the start for drawing before the new one replaces it: after steps
    // that end at x = 1 and x = 2, drawing runs from 1 to 2.
    b.drawnFromPosition_ = b.lastPosition_;
    b.drawnFromRotation_ = b.lastRotation_;
    b.lastPosition_ = ToGlm(pose.getOrigin());
    b.lastRotation_ = glm::normalize(ToGlm(pose.getRotation()));
    b.smoothed_ = false;
    WorldAccess::WritePose(b.transform(), b.lastPosition_, b.lastRotation_);
}

// Corrects the position only. Rotation and velocities stay, and so does drawnFromPosition_, so
// drawing runs from the earlier pose to the corrected one.
void BodyAccess::PutBack(Body& b, const glm::vec3& position) {
    if (!b.rigid_) return;
    btTransform pose = b.rigid_->getWorldTransform();
    pose.setOrigin(ToBt(position));
    b.rigid_->setWorldTransform(pose);
    b.rigid_->setInterpolationWorldTransform(pose);
    b.world_->bullet().updateSingleAabb(b.rigid_.get());
    b.lastPosition_ = position;
    WorldAccess::WritePose(b.transform(), position, b.lastRotation_);
}

void BodyAccess::ShowBetweenSteps(Body& b, float fraction) {
    if (!b.rigid_ || b.motion != Motion::Dynamic) return;
    // Equal poses leave nothing to blend, which saves writing the transform of a body at rest.
    if (b.drawnFromPosition_ == b.lastPosition_ && b.drawnFromRotation_ == b.lastRotation_) return;
    // With fraction 0.25, a body that went from x = 1 to x = 2 is shown at 1.25. Only the
    // transform gets this pose; Bullet keeps the step's.
    const glm::vec3 p = glm::mix(b.drawnFromPosition_, b.lastPosition_, fraction);
    const glm::quat q = glm::slerp(b.drawnFromRotation_, b.lastRotation_, fraction);
    WorldAccess::WritePose(b.transform(), p, q);
    b.smoothed_ = true;
}

void BodyAccess::BackToStepPose(Body& b) {
    // Without an in-between pose the transform is already right, and writing it again would be
    // wasted.
    if (!b.smoothed_) return;
    b.smoothed_ = false;
    WorldAccess::WritePose(b.transform(), b.lastPosition_, b.lastRotation_);
}

// The body leaves Bullet's world before its compound is destroyed, as a step must not meet a body
// whose shape is gone. Rebuild has to follow before the shape is used again, because the rigid
// body keeps its old shape pointer until then.
void BodyAccess::DropHull(Body& b, Hull& h) {
    std::erase(b.hulls_, &h);
    if (b.rigid_ && b.rigid_->isInWorld()) b.world_->bullet().removeRigidBody(b.rigid_.get());
    b.compound_.reset();
}

// Finds the hull behind a child index reported by Bullet. A body with a single uncompounded shape,
// an index out of range such as -1, or a child without a user pointer gives the first hull; null
// comes back only when there are no hulls.
Hull* BodyAccess::HullAt(const Body& b, int childIndex) {
    if (b.hulls_.empty()) return nullptr;
    if (b.compound_ && childIndex >= 0 && childIndex < b.compound_->getNumChildShapes())
        if (auto* h = static_cast<Hull*>(b.compound_->getChildShape(childIndex)->getUserPointer())) return h;
    return b.hulls_.front();
}

}  // namespace detail

using detail::BodyAccess;

Body::Body() = default;

// Copies the settings alone. World, rigid body, hulls and poses start empty, so the copy builds
// its own when it joins a world.
Body::Body(const Body& other)
    : Component(other), mass(other.mass), motion(other.motion), fallsWithGravity(other.fallsWithGravity),
      lockPosition(other.lockPosition), lockRotation(other.lockRotation), linearDamping(other.linearDamping),
      angularDamping(other.angularDamping), friction(other.friction), bounciness(other.bounciness),
      sweepFast(other.sweepFast), smoothDrawing(other.smoothDrawing) {}

// Without callbacks (a world torn down) the object and its other components may be gone:
// only Bullet's side is undone here.
Body::~Body() {
    if (joined_) {
        joined_ = false;
        if (rigid_ && rigid_->isInWorld()) world_->bullet().removeRigidBody(rigid_.get());
        std::erase(WorldAccess::Parts(*world_).bodies, this);
        for (Hull* h : hulls_) HullAccess::SetCarrier(*h, nullptr);
        hulls_.clear();
    }
    // Released by hand because members are destroyed in reverse order of declaration, which would
    // free empty_ and compound_ while the rigid body still pointed to them.
    rigid_.reset();
}

void Body::OnEnabled() { Join(); }

void Body::OnDisabled() { Leave(); }

// Does nothing when already joined or not attached to an object. world_ and joined_ must be set
// before the call to Rebuild, which uses the one and returns early without the other.
void Body::Join() {
    if (joined_ || !IsAttached()) return;
    world_ = &PhysicsWorld::Of(sceneObject());
    WorldAccess::EnsureRunning();
    joined_ = true;
    WorldAccess::Watch(transform(), true);
    WorldAccess::Parts(*world_).bodies.push_back(this);
    const Transform& t = transform();
    // The last and the drawn-from pose start equal, so nothing is blended until a step has moved
    // the body.
    lastPosition_ = drawnFromPosition_ = t.Position();
    lastRotation_ = drawnFromRotation_ = t.Rotation();
    if (rigid_) {  // back after a pause: it starts where its transform is
        const btTransform pose = detail::Pose(lastPosition_, lastRotation_);
        rigid_->setWorldTransform(pose);
        rigid_->setInterpolationWorldTransform(pose);
    }
    Rebuild();
}

void Body::Leave() {
    if (!joined_) return;
    joined_ = false;
    if (rigid_ && rigid_->isInWorld()) world_->bullet().removeRigidBody(rigid_.get());
    std::erase(WorldAccess::Parts(*world_).bodies, this);
    // Its hulls stay where they are, static.
    const std::vector<Hull*> hulls = std::move(hulls_);
    hulls_.clear();
    compound_.reset();
    for (Hull* h : hulls) {
        HullAccess::SetCarrier(*h, nullptr);
        HullAccess::Place(*h);
    }
    if (IsAttached() && hulls.empty()) WorldAccess::Watch(transform(), false);
    world_ = nullptr;
}

// Makes the body's shape from the running hulls of its object and puts it in its world with
// its settings. Velocities are kept.
void Body::Rebuild() {
    if (!joined_) return;
    btDiscreteDynamicsWorld& world = world_->bullet();
    // Bullet takes the layer filter when a body is added, so removing it and adding it again is
    // what makes a new layer count. It also keeps the body out of the world while its shape is
    // swapped.
    if (rigid_ && rigid_->isInWorld()) world.removeRigidBody(rigid_.get());
    hulls_.clear();
    for (Hull* h : sceneObject().FindAll<Hull>()) {
        // Hulls that are not running, or that belong to another world, take no part.
        if (!HullAccess::Joined(*h) || h->world() != world_) continue;
        HullAccess::SetCarrier(*h, this);
        if (motion == Motion::Dynamic && dynamic_cast<MeshHull*>(h)) {
            // Bullet cannot move triangle soups; the hull is carried, without a shape.
            Log::Warning("A mesh hull cannot be part of a dynamic body; give it a convex hull instead", &sceneObject());
            continue;
        }
        // A hull without a shape is left out here, so hulls_ and the compound's children below
        // have the same order and length.
        if (HullAccess::Shape(*h)) hulls_.push_back(h);
    }
    // Remembered so that Place and LayerChanged can tell when the object has moved to another
    // layer.
    layer_ = Layers::Clamp(sceneObject().layer());

    btCollisionShape* shape = nullptr;
    compound_.reset();
    // A single hull centred on the object needs no offset, so its own shape serves directly and no
    // compound is made.
    if (hulls_.size() == 1 && hulls_.front()->centre == glm::vec3(0.0f)) {
        shape = HullAccess::Shape(*hulls_.front());
    } else if (!hulls_.empty()) {
        compound_ = std::make_unique<btCompoundShape>(false, static_cast<int>(hulls_.size()));
        for (Hull* h : hulls_) {
            // The centre is in the object's unscaled space: centre (0, 1, 0) with scale (2, 2, 2)
            // puts the child at (0, 2, 0).
            const glm::vec3 offset = h->centre * HullAccess::ScaleOf(*h);
            compound_->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(offset)), HullAccess::Shape(*h));
        }
        shape = compound_.get();
    } else {
        // A body without hulls still needs a shape for Bullet; the empty one collides with nothing
        // and is kept for later rebuilds.
        if (!empty_) empty_ = std::make_unique<btEmptyShape>();
        shape = empty_.get();
    }

    if (!rigid_) {
        // No motion state is given: poses are read from and written to the world transform
        // directly.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape);
        rigid_ = std::make_unique<btRigidBody>(info);
        rigid_->setUserPointer(this);
        rigid_->setUserIndex2(detail::kBody);
        const Transform& t = transform();
        const btTransform pose = detail::Pose(t.Position(), t.Rotation());
        rigid_->setWorldTransform(pose);
        rigid_->setInterpolationWorldTransform(pose);
    } else {
        rigid_->setCollisionShape(shape);
    }
    // Comes after the shape, since inertia and sweep sizes are computed from it, and before
    // addRigidBody, which reads the body's flags to decide whether to give it the world's gravity.
    ApplySettings();
    world.addRigidBody(rigid_.get(), static_cast<int>(Layers::Bit(layer_)), static_cast<int>(Layers::MaskOf(layer_)));
    WorldAccess::Added(*world_);
    if (motion == Motion::Dynamic) rigid_->activate(true);
}

void Body::ApplyMass() {
    if (!rigid_) return;
    btCollisionShape* shape = rigid_->getCollisionShape();
    if (motion == Motion::Kinematic) {
        // Bullet expects zero mass of a kinematic body. The mass field is left as it is, so it
        // applies again when the body turns dynamic.
        rigid_->setMassProps(0, btVector3(0, 0, 0));
    } else {
        // Corrects the field itself: -5 becomes 1e-4, while NaN or infinity becomes 1.
        if (!std::isfinite(mass) || mass < kLightest) mass = std::isfinite(mass) ? kLightest : 1.0f;
        // An empty shape has no extent to compute inertia from, so the mass is used on each axis:
        // mass 3 gives (3, 3, 3).
        btVector3 inertia(1, 1, 1);
        if (shape && shape->getShapeType() != EMPTY_SHAPE_PROXYTYPE) shape->calculateLocalInertia(mass, inertia);
        else inertia *= mass;
        rigid_->setMassProps(mass, inertia);
    }
    rigid_->updateInertiaTensor();
}

void Body::ApplySettings() {
    if (!rigid_) return;
    // Clears just the flags decided here and keeps what else Bullet has set.
    int flags = rigid_->getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (motion == Motion::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    // Contacts are switched off for the whole body only if each of its hulls is a trigger; a body
    // without hulls does not count as one.
    const bool allTriggers =
        !hulls_.empty() && std::all_of(hulls_.begin(), hulls_.end(), [](const Hull* h) { return h->trigger; });
    if (allTriggers) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    rigid_->setCollisionFlags(flags);
    ApplyMass();
    // A kinematic body must not fall asleep. forceActivationState is needed in both directions, as
    // setActivationState does not leave DISABLE_DEACTIVATION.
    if (motion == Motion::Kinematic)
        rigid_->forceActivationState(DISABLE_DEACTIVATION);
    else if (rigid_->getActivationState() == DISABLE_DEACTIVATION)
        rigid_->forceActivationState(ACTIVE_TAG);
    int bodyFlags = rigid_->getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    if (!fallsWithGravity) bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
    rigid_->setFlags(bodyFlags);
    if (!fallsWithGravity) rigid_->setGravity(btVector3(0, 0, 0));
    rigid_->setLinearFactor(Factor(lockPosition));
    rigid_->setAngularFactor(Factor(lockRotation));
    rigid_->setDamping(std::clamp(linearDamping, 0.0f, 1.0f), std::clamp(angularDamping, 0.0f, 1.0f));
    rigid_->setFriction(std::max(friction, 0.0f));
    rigid_->setRestitution(std::clamp(bounciness, 0.0f, 1.0f));
    if (sweepFast) {
        btVector3 lo, hi;
        rigid_->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        // Half the thinnest side of the shape's bounds, but at least 0.005: a side of 0.1 gives a
        // threshold of 0.05 and a sphere radius of 0.04. Bullet sweeps only when the motion in a
        // step exceeds the threshold.
        const btScalar smallest = std::max<btScalar>((hi - lo).minAxis() / 2, 0.005f);
        rigid_->setCcdMotionThreshold(smallest);
        rigid_->setCcdSweptSphereRadius(smallest * btScalar(0.8));
    } else {
        rigid_->setCcdMotionThreshold(0);
        rigid_->setCcdSweptSphereRadius(0);
    }
}

void Body::SetMass(float kilograms) {
    mass = kilograms;
    ApplyMass();
}

void Body::SetMotion(Motion m) {
    // The field may have been written directly; what counts is what Bullet has.
    const bool kinematicNow = rigid_ ? rigid_->isKinematicObject() : motion == Motion::Kinematic;
    motion = m;
    // Nothing to rebuild when Bullet already has this kind of motion, and the velocities are left
    // untouched.
    if (kinematicNow == (m == Motion::Kinematic)) return;
    // Clears what the body had as a dynamic one, so it does not carry that velocity while standing
    // still.
    if (m == Motion::Kinematic && rigid_) {
        rigid_->setLinearVelocity(btVector3(0, 0, 0));
        rigid_->setAngularVelocity(btVector3(0, 0, 0));
    }
    // Bullet derives a kinematic body's velocity from the gap between these two transforms, so a
    // leftover gap would show as a sudden speed.
    if (rigid_) {
        // Where it is now is where it starts from.
        rigid_->setInterpolationWorldTransform(rigid_->getWorldTransform());
    }
    Rebuild();
}

void Body::SetFallsWithGravity(bool on) {
    fallsWithGravity = on;
    if (!rigid_) return;
    ApplySettings();
    // ApplySettings only takes gravity away, and Bullet hands it out when a body is added, so a
    // body already in the world gets it back here.
    if (on && world_) rigid_->setGravity(world_->bullet().getGravity());
    // A sleeping body would otherwise stay where it is, even with gravity turned on.
    rigid_->activate(true);
}

void Body::SetLockPosition(const AxisLock& lock) {
    lockPosition = lock;
    if (rigid_) rigid_->setLinearFactor(Factor(lock));
}

void Body::SetLockRotation(const AxisLock& lock) {
    lockRotation = lock;
    if (!rigid_) return;
    rigid_->setAngularFactor(Factor(lock));
    // The factor scales later changes of spin, not the spin the body already has, so a full lock
    // also stops it.
    if (lock == AxisLock::All()) rigid_->setAngularVelocity(btVector3(0, 0, 0));
}

void Body::SetDamping(float linear, float angular) {
    linearDamping = linear;
    angularDamping = angular;
    if (rigid_) ApplySettings();
}

void Body::SetSurface(float f, float b) {
    friction = f;
    bounciness = b;
    if (rigid_) ApplySettings();
}

void Body::SetSweepFast(bool on) {
    sweepFast = on;
    if (rigid_) ApplySettings();
}

glm::vec3 Body::Velocity() const { return rigid_ ? ToGlm(rigid_->getLinearVelocity()) : glm::vec3(0.0f); }

void Body::SetVelocity(const glm::vec3& v) {
    if (!rigid_ || motion != Motion::Dynamic) return;
    // Locked axes are dropped: with y locked, (3, 4, 0) becomes (3, 0, 0).
    rigid_->setLinearVelocity(ToBt(v) * rigid_->getLinearFactor());
    rigid_->activate(true);
}

glm::vec3 Body::Spin() const { return rigid_ ? ToGlm(rigid_->getAngularVelocity()) : glm::vec3(0.0f); }

void Body::SetSpin(const glm::vec3& w) {
    if (!rigid_ || motion != Motion::Dynamic) return;
    rigid_->setAngularVelocity(ToBt(w) * rigid_->getAngularFactor());
    rigid_->activate(true);
}

void Body::Push(const glm::vec3& amount, PushKind kind) {
    if (!rigid_ || motion != Motion::Dynamic) return;
    const btVector3 v = ToBt(amount);
    switch (kind) {
        case PushKind::Force: rigid_->applyCentralForce(v); break;
        // Dividing by the inverse mass multiplies by the mass, which cancels it out of the result:
        // for 2 kg, an acceleration of 3 becomes a force of 3 / 0.5 = 6.
        case PushKind::Acceleration: rigid_->applyCentralForce(v / rigid_->getInvMass()); break;
        case PushKind::Impulse: rigid_->applyCentralImpulse(v); break;
        case PushKind::VelocityChange: rigid_->applyCentralImpulse(v / rigid_->getInvMass()); break;
    }
    rigid_->activate(true);
}

void Body::PushAt(const glm::vec3& amount, const glm::vec3& worldPoint, PushKind kind) {
    if (!rigid_ || motion != Motion::Dynamic) return;
    const btVector3 v = ToBt(amount);
    // Bullet wants the point relative to the centre of mass: (1, 2, 0) on a body at (1, 0, 0)
    // gives the arm (0, 2, 0).
    const btVector3 arm = ToBt(worldPoint) - rigid_->getCenterOfMassPosition();
    switch (kind) {
        case PushKind::Force: rigid_->applyForce(v, arm); break;
        case PushKind::Acceleration: rigid_->applyForce(v / rigid_->getInvMass(), arm); break;
        case PushKind::Impulse: rigid_->applyImpulse(v, arm); break;
        case PushKind::VelocityChange: rigid_->applyImpulse(v / rigid_->getInvMass(), arm); break;
    }
    rigid_->activate(true);
}

void Body::Twist(const glm::vec3& amount, PushKind kind) {
    if (!rigid_ || motion != Motion::Dynamic) return;
    const btVector3 v = ToBt(amount);
    // Changes of spin that ignore mass go through the inertia the body has.
    const btVector3 inertiaScaled = rigid_->getInvInertiaTensorWorld().inverse() * v;
    switch (kind) {
        case PushKind::Force: rigid_->applyTorque(v); break;
        case PushKind::Acceleration: rigid_->applyTorque(inertiaScaled); break;
        case PushKind::Impulse: rigid_->applyTorqueImpulse(v); break;
        case PushKind::VelocityChange: rigid_->applyTorqueImpulse(inertiaScaled); break;
    }
    rigid_->activate(true);
}

// Without a rigid body there is no step to wait for, so the transform is set directly.
void Body::MoveTo(const glm::vec3& position, const glm::quat& rotation) {
    if (!rigid_) {
        transform().SetPositionAndRotation(position, rotation);
        return;
    }
    const glm::quat q = glm::normalize(rotation);
    rigid_->setWorldTransform(detail::Pose(position, q));
    if (motion == Motion::Kinematic) {
        // The interpolation transform is left at the old pose, which gives Bullet the velocity for
        // pushing others; AfterStep sees the flag and writes the transform.
        moveQueued_ = true;
    } else {
        rigid_->setInterpolationWorldTransform(rigid_->getWorldTransform());
        rigid_->activate(true);
        lastPosition_ = drawnFromPosition_ = position;
        lastRotation_ = drawnFromRotation_ = q;
        WorldAccess::WritePose(transform(), position, q);
    }
    world_->bullet().updateSingleAabb(rigid_.get());
}

// True only once Bullet has put the body to sleep; one that merely wants to sleep still counts as
// awake.
bool Body::IsSleeping() const { return rigid_ && rigid_->getActivationState() == ISLAND_SLEEPING; }

void Body::Sleep() {
    if (!rigid_ || motion != Motion::Dynamic) return;
    // Velocities are cleared first, so the body does not resume its old motion when it wakes.
    rigid_->setLinearVelocity(btVector3(0, 0, 0));
    rigid_->setAngularVelocity(btVector3(0, 0, 0));
    rigid_->setActivationState(ISLAND_SLEEPING);
}

void Body::WakeUp() {
    if (rigid_ && motion == Motion::Dynamic) rigid_->activate(true);
}

// Reads Bullet's pose, not the transform, which may hold an in-between pose for drawing. After a
// kinematic MoveTo this is already the target.
glm::vec3 Body::Position() const {
    return rigid_ ? ToGlm(rigid_->getWorldTransform().getOrigin()) : transform().Position();
}

glm::quat Body::Rotation() const {
    return rigid_ ? glm::normalize(ToGlm(rigid_->getWorldTransform().getRotation())) : transform().Rotation();
}

}  // namespace engine::physics
