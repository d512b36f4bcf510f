#pragma once
// The physics module's own bookkeeping, shared by its source files.

#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Ref.h"
#include "engine/physics/Body.h"
#include "engine/physics/Hull.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
class Transform;
}

namespace engine::physics::detail {

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btTransform Pose(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// What a Bullet object stands for: btCollisionObject::getUserIndex2.
enum CarrierKind : int { kAloneHull = 1, kBody = 2 };

// Two things that never move by themselves do not meet; two solid things of which neither is
// simulated do not either. Layers decide the rest (the proxies' groups and masks).
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Hulls that leave a world drop their pairs first (WorldAccess::ForgetPairs), so the pointers
// of the pairs kept from the last step are always good.
struct Pair {
    uint64_t key;  // the two hull ids, lower first
    Hull* a;
    Hull* b;
    glm::vec3 point, normal;  // normal from b towards a
    bool overlap;             // a trigger took part
};

struct WorldParts {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    PairFilter filter;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<Body*> bodies;  // moving bodies in this world, in the order they joined
    std::vector<Pair> pairs;    // touching at the last step, by key
    std::size_t hulls = 0;
    uint32_t nextId = 1;
    std::size_t added = 0;  // objects put in since the broadphase trees were last rebuilt

    WorldParts();
};

struct WorldAccess {
    static WorldParts& Parts(PhysicsWorld& w) { return *w.parts_; }
    static void EnsureRunning();
    // An object was put in; many of them (a scene being built) make the broadphase's trees
    // worth rebuilding before the next step or query.
    static void Added(PhysicsWorld& w) { ++Parts(w).added; }
    static void TidyIfNeeded(PhysicsWorld& w);
    // Drops every pair the hull takes part in, without reports.
    static void ForgetPairs(PhysicsWorld& w, uint32_t hullId);
    // Every world that exists: the shared one (if made) and the scenes' own.
    static std::vector<PhysicsWorld*> All();
    // The transform is written by the world: its own change notice is not news.
    static void WritePose(Transform& t, const glm::vec3& p, const glm::quat& q);
    static void Watch(Transform& t, bool on);
};

struct HullAccess {
    static uint32_t Id(const Hull& h) { return h.id_; }
    static bool Joined(const Hull& h) { return h.joined_; }
    static btCollisionShape* Shape(Hull& h);  // made or remade for the current scale if need be
    static btCollisionObject* Alone(Hull& h) { return h.alone_.get(); }
    static void SetCarrier(Hull& h, Body* b);
    static void Place(Hull& h) { h.Place(); }
    static void Join(Hull& h) { h.Join(); }
    static void Leave(Hull& h) { h.Leave(); }
    static glm::vec3 ScaleOf(const Hull& h);
    static const glm::vec3& ShapeScale(const Hull& h) { return h.shapeScale_; }
};

struct BodyAccess {
    static bool Joined(const Body& b) { return b.joined_; }
    static btRigidBody* Rigid(Body& b) { return b.rigid_.get(); }
    static void Rebuild(Body& b) { b.Rebuild(); }
    static bool LayerChanged(const Body& b);
    static void Place(Body& b);
    static void Join(Body& b) { b.Join(); }
    static void Leave(Body& b) { b.Leave(); }
    static void AfterStep(Body& b);
    // Moves a body that has stepped back along its path, keeping its velocity and turn.
    static void PutBack(Body& b, const glm::vec3& position);
    // A hull of the body is being destroyed without callbacks: the body, whose shape used the
    // hull's, is out of its world until it is made again.
    static void DropHull(Body& b, Hull& h);
    static void ShowBetweenSteps(Body& b, float fraction);
    static void BackToStepPose(Body& b);
    static Hull* HullAt(const Body& b, int childIndex);
    static const std::vector<Hull*>& Hulls(const Body& b) { return b.hulls_; }
};

// The hull a Bullet object (and the compound child or triangle it reported) stands for.
Hull* HullOf(const btCollisionObject* object, int childIndex);

}  // namespace engine::physics::detail
