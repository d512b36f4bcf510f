#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/FrameClock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/Systems.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsEvents.h"
#include "engine/physics/WorldParts.h"

namespace engine::physics {

using detail::BodyAccess;
using detail::HullAccess;
using detail::Pair;
using detail::WorldAccess;
using detail::WorldParts;

namespace {

constexpr float kDefaultGravity = -9.81f;

// Transforms moved by code since they were last placed, heard through the pose watcher. The
// world writes poses itself; while it does, that one transform's notice is not news.
std::vector<Ref<Transform>> heard;
const Transform* writing = nullptr;
int watcher = -1;

void Heard(Transform& t) {
    if (&t != writing) heard.push_back(Ref<Transform>(t));
}

Ref<Scene> movedHandlerScene;

// An object went to another scene: what it carries leaves the old world and joins the new one.
void ObjectMoved(SceneObject& top, Scene& from, Scene& to) {
    if (&PhysicsWorld::Of(from) == &PhysicsWorld::Of(to)) return;
    std::vector<Hull*> hulls;
    for (Hull* h : top.FindAllBelow<Hull>(true))
        if (HullAccess::Joined(*h)) hulls.push_back(h);
    std::vector<Body*> bodies;
    for (Body* b : top.FindAllBelow<Body>(true))
        if (BodyAccess::Joined(*b)) bodies.push_back(b);
    for (Hull* h : hulls) HullAccess::Leave(*h);
    for (Body* b : bodies) BodyAccess::Leave(*b);
    for (Body* b : bodies) BodyAccess::Join(*b);
    for (Hull* h : hulls) HullAccess::Join(*h);
}

void StepAll(float seconds) {
    for (PhysicsWorld* w : WorldAccess::All()) w->Step(seconds);
}

// Drawing sees smoothed bodies between their last two steps; the steps themselves (and the
// components' OnPhysicsStep) see the step's pose.
void ShowBetweenSteps() {
    const float step = FrameClock::StepSeconds();
    if (step <= 0) return;
    const float fraction = std::clamp((FrameClock::Now() - FrameClock::StepNow()) / step, 0.0f, 1.0f);
    for (PhysicsWorld* w : WorldAccess::All())
        for (Body* b : WorldAccess::Parts(*w).bodies)
            if (b->smoothDrawing) BodyAccess::ShowBetweenSteps(*b, fraction);
}

void BackToStepPoses() {
    for (PhysicsWorld* w : WorldAccess::All())
        for (Body* b : WorldAccess::Parts(*w).bodies) BodyAccess::BackToStepPose(*b);
}

uint64_t KeyOf(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t{a} << 32 | b) : (uint64_t{b} << 32 | a);
}

glm::vec3 VelocityOf(Hull& h) {
    Body* b = h.body();
    return b ? b->Velocity() : glm::vec3(0.0f);
}

enum class ReportKind : uint8_t { OverlapBegan, OverlapContinues, OverlapEnded, ContactBegan, ContactEnded };

struct Report {
    ReportKind what;
    Ref<Hull> a, b;
    glm::vec3 point, normal;  // normal from b towards a
};

void Tell(Hull& self, Hull& other, const Report& r, bool selfIsA) {
    std::vector<PhysicsEvents*> listeners = self.sceneObject().FindAll<PhysicsEvents>();
    if (listeners.empty()) return;
    Ref<Hull> selfRef(self), otherRef(other);
    Contact c;
    c.other = &other;
    c.point = r.point;
    c.normal = selfIsA ? r.normal : -r.normal;
    c.relativeVelocity = VelocityOf(other) - VelocityOf(self);
    std::vector<Ref<Component>> owners;
    owners.reserve(listeners.size());
    for (PhysicsEvents* l : listeners) owners.emplace_back(dynamic_cast<Component*>(l));
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        // A handler may have destroyed either object, or the next listener.
        if (!selfRef || !otherRef) return;
        if (!owners[i] || !owners[i]->IsRunning()) continue;  // disabled components hear nothing
        PhysicsEvents* l = listeners[i];
        switch (r.what) {
            case ReportKind::OverlapBegan: l->OnOverlapBegan(other); break;
            case ReportKind::OverlapContinues: l->OnOverlapContinues(other); break;
            case ReportKind::OverlapEnded: l->OnOverlapEnded(other); break;
            case ReportKind::ContactBegan: l->OnContactBegan(c); break;
            case ReportKind::ContactEnded: l->OnContactEnded(c); break;
        }
    }
}

void Deliver(const std::vector<Report>& reports) {
    for (const Report& r : reports) {
        if (!r.a || !r.b) continue;
        Tell(*r.a, *r.b, r, true);
        if (!r.a || !r.b) continue;
        Tell(*r.b, *r.a, r, false);
    }
}

}  // namespace

namespace detail {

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) {
        if (a->isStaticObject() && b->isStaticObject()) return false;
        return !a->hasContactResponse() || !b->hasContactResponse();
    }
    return true;
}

WorldParts::WorldParts() {
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, kDefaultGravity, 0));
    // Steps are exact and the same every run: no solver randomisation, warm starting kept.
    world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    // Static hulls are put again by hand when code moves them; only what moves gets new bounds.
    world.setForceUpdateAllAabbs(false);
}

void WorldAccess::EnsureRunning() {
    static bool running = false;
    if (!running) {
        running = true;
        watcher = Transform::AddPoseWatcher(&Heard);
        Engine::AddPhysicsStepper(&StepAll);
        Systems::Add(Phase::FixedStep, SystemOrder::kComponentCallbacks - 10, &BackToStepPoses);
        Systems::Add(Phase::Frame, SystemOrder::kComponentCallbacks - 10, &ShowBetweenSteps);
    }
    // Engine::Reset drops every handler of the scene events, and the scene of kept objects with
    // them: while that scene lives, the handler is there.
    if (!movedHandlerScene) {
        Scenes::Moved().Add(&ObjectMoved);
        movedHandlerScene = Ref<Scene>(Scenes::KeptAcrossLoadsScene());
    }
}

void WorldAccess::TidyIfNeeded(PhysicsWorld& w) {
    WorldParts& p = Parts(w);
    // Trees grown one insertion at a time answer rays slowly; rebuilding them costs about as
    // much as a few thousand rays, so it is done once a good share of the objects is new.
    if (p.added >= 64 && p.added * 4 >= static_cast<std::size_t>(p.world.getNumCollisionObjects())) p.broadphase.optimize();
    if (p.added >= 64) p.added = 0;
}

void WorldAccess::ForgetPairs(PhysicsWorld& w, uint32_t hullId) {
    auto& pairs = Parts(w).pairs;
    std::erase_if(pairs, [&](const Pair& p) {
        return static_cast<uint32_t>(p.key >> 32) == hullId || static_cast<uint32_t>(p.key) == hullId;
    });
}

std::vector<PhysicsWorld*> WorldAccess::All() {
    std::vector<PhysicsWorld*> out;
    if (PhysicsWorld* shared = Scenes::KeptAcrossLoadsScene().FindSlot<PhysicsWorld>()) out.push_back(shared);
    for (int i = 0; i < Scenes::Count(); ++i)
        if (Scene* s = Scenes::At(i); s && s->HasLocalPhysics())
            if (PhysicsWorld* w = s->FindSlot<PhysicsWorld>()) out.push_back(w);
    return out;
}

void WorldAccess::WritePose(Transform& t, const glm::vec3& p, const glm::quat& q) {
    writing = &t;
    t.SetPositionAndRotation(p, q);
    (void)t.Position();  // read, so that the next change made by code is heard
    writing = nullptr;
}

void WorldAccess::Watch(Transform& t, bool on) { t.Watch(watcher, on); }

Hull* HullOf(const btCollisionObject* object, int childIndex) {
    if (!object) return nullptr;
    switch (object->getUserIndex2()) {
        case kAloneHull: return static_cast<Hull*>(object->getUserPointer());
        case kBody: return BodyAccess::HullAt(*static_cast<Body*>(object->getUserPointer()), childIndex);
        default: return nullptr;
    }
}

}  // namespace detail

PhysicsWorld::PhysicsWorld() : parts_(std::make_unique<WorldParts>()) { WorldAccess::EnsureRunning(); }

PhysicsWorld::PhysicsWorld(Scene&) : PhysicsWorld() {}

PhysicsWorld::~PhysicsWorld() = default;

// Kept with the objects kept across loads, so that a fresh engine (Engine::Reset) starts
// with a fresh shared world: same steps from the same start, same results.
PhysicsWorld& PhysicsWorld::Shared() { return Scenes::KeptAcrossLoadsScene().Slot<PhysicsWorld>(); }

PhysicsWorld& PhysicsWorld::Of(Scene& scene) {
    return scene.HasLocalPhysics() ? scene.Slot<PhysicsWorld>() : Shared();
}

PhysicsWorld& PhysicsWorld::Of(const SceneObject& object) {
    Scene* s = object.scene();
    return s ? Of(*s) : Shared();
}

glm::vec3 PhysicsWorld::Gravity() const { return detail::ToGlm(parts_->world.getGravity()); }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    parts_->world.setGravity(detail::ToBt(g));
    // Bodies take the world's gravity when they join; those already in take it now.
    for (Body* b : parts_->bodies)
        if (b->fallsWithGravity)
            if (btRigidBody* r = BodyAccess::Rigid(*b)) {
                r->setGravity(detail::ToBt(g));
                r->activate(true);
            }
}

std::size_t PhysicsWorld::BodyCount() const { return parts_->bodies.size(); }
std::size_t PhysicsWorld::HullCount() const { return parts_->hulls; }
btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return parts_->world; }

void PhysicsWorld::PlaceMoved() {
    while (!heard.empty()) {
        auto moved = std::move(heard);
        heard.clear();
        for (const Ref<Transform>& t : moved) {
            if (!t) continue;
            SceneObject& object = t->sceneObject();
            Body* body = object.Find<Body>();
            if (body && BodyAccess::Joined(*body)) {
                BodyAccess::Place(*body);
                continue;
            }
            for (Hull* h : object.FindAll<Hull>())
                if (HullAccess::Joined(*h)) HullAccess::Place(*h);
        }
    }
}

void PhysicsWorld::Step(float seconds) {
    PlaceMoved();
    WorldAccess::TidyIfNeeded(*this);
    WorldParts& p = *parts_;
    if (p.bodies.empty()) return;  // nothing moves, nothing meets

    // Small fast bodies: where each one starts, to sweep its path for triggers afterwards
    // (Bullet's own sweep stops them at solid hulls only).
    struct Sweep {
        Ref<Body> body;
        btTransform from;
    };
    std::vector<Sweep> sweeps;
    // A moving body's layer may have been set since it joined; statics read theirs when moved.
    for (Body* b : std::vector<Body*>(p.bodies))
        if (BodyAccess::LayerChanged(*b)) BodyAccess::Rebuild(*b);
    for (Body* b : p.bodies)
        if (b->sweepFast && b->motion == Motion::Dynamic)
            if (btRigidBody* r = BodyAccess::Rigid(*b); r && r->isActive()) sweeps.push_back({Ref<Body>(b), r->getWorldTransform()});

    p.world.stepSimulation(seconds, 0);

    {
        // Poses back to transforms. Writing may wake watchers of children, never a body's list.
        const std::vector<Body*> bodies = p.bodies;
        for (Body* b : bodies) BodyAccess::AfterStep(*b);
    }

    // Who touches whom now.
    std::vector<Pair> now;
    const int manifolds = p.dispatcher.getNumManifolds();
    now.reserve(static_cast<std::size_t>(manifolds));
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = p.dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btManifoldPoint& pt = m->getContactPoint(0);
        Hull* a = detail::HullOf(m->getBody0(), pt.m_index0);
        Hull* b = detail::HullOf(m->getBody1(), pt.m_index1);
        if (!a || !b || a == b) continue;
        const bool overlap = a->trigger || b->trigger;
        now.push_back({KeyOf(HullAccess::Id(*a), HullAccess::Id(*b)), a, b,
                       detail::ToGlm(pt.getPositionWorldOnA()), detail::ToGlm(pt.m_normalWorldOnB), overlap});
    }
    auto byKey = [](const Pair& x, const Pair& y) { return x.key < y.key; };
    std::sort(now.begin(), now.end(), byKey);
    auto has = [&](const std::vector<Pair>& pairs, uint64_t key) {
        auto at = std::lower_bound(pairs.begin(), pairs.end(), Pair{key, nullptr, nullptr, {}, {}, false}, byKey);
        return at != pairs.end() && at->key == key;
    };
    std::vector<Pair> swept;
    for (const Sweep& s : sweeps) {
        if (!s.body) continue;
        btRigidBody* r = BodyAccess::Rigid(*s.body);
        const auto& hulls = BodyAccess::Hulls(*s.body);
        if (!r || hulls.empty() || !r->getBroadphaseHandle()) continue;
        const btTransform to = r->getWorldTransform();
        if ((to.getOrigin() - s.from.getOrigin()).length() <= r->getCcdMotionThreshold()) continue;
        struct TriggerSweep final : btCollisionWorld::ConvexResultCallback {
            const btCollisionObject* self;
            std::vector<std::pair<const btCollisionObject*, btScalar>> found;  // and where along the path
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return o != self && !o->hasContactResponse() && (proxy->m_collisionFilterGroup & m_collisionFilterMask) &&
                       (m_collisionFilterGroup & proxy->m_collisionFilterMask);
            }
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
                auto at = std::find_if(found.begin(), found.end(), [&](const auto& f) { return f.first == result.m_hitCollisionObject; });
                if (at == found.end())
                    found.emplace_back(result.m_hitCollisionObject, result.m_hitFraction);
                else
                    at->second = std::min(at->second, result.m_hitFraction);
                return m_closestHitFraction;  // keep going: every trigger along the path
            }
        } callback;
        callback.self = r;
        callback.m_collisionFilterGroup = r->getBroadphaseHandle()->m_collisionFilterGroup;
        callback.m_collisionFilterMask = r->getBroadphaseHandle()->m_collisionFilterMask;
        btSphereShape probe(std::max(r->getCcdSweptSphereRadius(), btScalar(0.001)));
        btTransform from(btQuaternion::getIdentity(), s.from.getOrigin());
        btTransform until(btQuaternion::getIdentity(), to.getOrigin());
        p.world.convexSweepTest(&probe, from, until, callback);
        Hull* self = hulls.front();
        // A trigger it crossed, new to it and not overlapped at the end of the step: the body
        // is put back where it went in, so that whoever hears of it (an archery target scoring
        // by where the arrow is) finds it there. It flies on from there unless stopped.
        btScalar firstCrossing = 2;
        for (const auto& [o, fraction] : callback.found) {
            Hull* trigger = detail::HullOf(o, -1);
            if (!trigger || trigger == self) continue;
            const uint64_t key = KeyOf(HullAccess::Id(*self), HullAccess::Id(*trigger));
            if (!has(now, key) && !has(p.pairs, key)) firstCrossing = std::min(firstCrossing, fraction);
            swept.push_back({key, self, trigger, detail::ToGlm(s.from.getOrigin().lerp(to.getOrigin(), fraction)),
                             glm::vec3(0.0f), true});
        }
        if (firstCrossing <= 1)
            BodyAccess::PutBack(*s.body, detail::ToGlm(s.from.getOrigin().lerp(to.getOrigin(), firstCrossing)));
    }
    if (!swept.empty()) {
        now.insert(now.end(), swept.begin(), swept.end());
        std::stable_sort(now.begin(), now.end(), byKey);
    }
    now.erase(std::unique(now.begin(), now.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }), now.end());

    // Against the last step: what began, goes on and ended.
    std::vector<Report> reports;
    auto was = p.pairs.begin();
    auto is = now.begin();
    auto began = [&](const Pair& x) {
        reports.push_back({x.overlap ? ReportKind::OverlapBegan : ReportKind::ContactBegan, Ref<Hull>(x.a), Ref<Hull>(x.b),
                           x.point, x.normal});
    };
    auto ended = [&](const Pair& x) {
        reports.push_back({x.overlap ? ReportKind::OverlapEnded : ReportKind::ContactEnded, Ref<Hull>(x.a), Ref<Hull>(x.b),
                           x.point, x.normal});
    };
    while (was != p.pairs.end() || is != now.end()) {
        if (is == now.end() || (was != p.pairs.end() && was->key < is->key)) {
            ended(*was++);
        } else if (was == p.pairs.end() || is->key < was->key) {
            began(*is++);
        } else {
            if (is->overlap)
                reports.push_back({ReportKind::OverlapContinues, Ref<Hull>(is->a), Ref<Hull>(is->b), is->point, is->normal});
            ++was;
            ++is;
        }
    }
    p.pairs = std::move(now);
    Deliver(reports);
}

}  // namespace engine::physics
