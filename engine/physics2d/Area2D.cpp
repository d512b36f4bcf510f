/*
 * Gives enabled areas a body in their scene's Box2D world and keeps it where the object is.
 * Transform and shape changes collect in one shared list, which PlaceMoved empties before each
 * step and query. Step then advances Box2D, whose contact callbacks only queue overlaps through
 * Note, and raises the events once the simulation is done. OnEnabled creates the body and Release
 * destroys it; a change of scene is a Release followed by OnEnabled.
 */
#include "engine/physics2d/Area2D.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/World2D.h"

namespace engine::physics2d {

namespace detail {

namespace {
std::vector<World2D*> worlds;
// Transforms of areas that code moved, heard through the pose watcher.
std::vector<Ref<Transform>> heard;
int watcher = -1;
std::uint64_t nextOrder = 1;
Ref<Scene> movedHandlerScene;

void Heard(Transform& t) { heard.push_back(Ref<Transform>(t)); }

void StepAll(float dt) {
    World2D::PlaceMoved();
    const std::vector<World2D*> all = worlds;  // a report may unload a scene
    // Worlds destroyed by an earlier world's reports are skipped; worlds made meanwhile wait for
    // the next step.
    for (World2D* w : all)
        if (std::find(worlds.begin(), worlds.end(), w) != worlds.end()) w->Step(dt);
}

// An object went to another scene: its areas go to that scene's world.
void ObjectMoved(SceneObject& top, Scene&, Scene&) {
    for (Area2D* a : top.FindAllBelow<Area2D>(true)) AreaAccess::Rejoin(*a);
}
}  // namespace

void AreaAccess::Rejoin(Area2D& c) {
    if (!c.body_ || c.world_ == World2D::Of(c.sceneObject())) return;
    c.Release();
    c.OnEnabled();
}

World2D::World2D() {
    world.SetContactListener(this);
    world.SetAllowSleeping(false);  // sleeping bodies would stop reporting overlaps
    worlds.push_back(this);
    EnsureRunning();
}

World2D::~World2D() { std::erase(worlds, this); }

void World2D::EnsureRunning() {
    static bool running = false;
    if (!running) {
        running = true;
        watcher = Transform::AddPoseWatcher(&Heard);
        Engine::AddPhysicsStepper(&StepAll);
    }
    // Engine::Reset drops every handler of the scene events, and the scene of kept objects with
    // them: while that scene lives, the handler is there.
    if (!movedHandlerScene) {
        Scenes::Moved().Add(&ObjectMoved);
        movedHandlerScene = Ref<Scene>(Scenes::KeptAcrossLoadsScene());
    }
}

World2D* World2D::Of(const SceneObject& object) {
    Scene* s = object.scene();
    return s ? &s->Slot<World2D>() : nullptr;
}

const std::vector<World2D*>& World2D::All() { return worlds; }

std::uint64_t World2D::NextOrder() { return nextOrder++; }

void World2D::PlaceMoved() {
    while (!heard.empty()) {
        // Taking the list first lets entries added while placing land in the emptied one, for the
        // outer loop to pick up. A transform listed twice costs little, since Place compares with
        // what it last set.
        auto moved = std::move(heard);
        heard.clear();
        for (const Ref<Transform>& t : moved)
            if (t)
                for (Area2D* a : t->sceneObject().FindAll<Area2D>()) AreaAccess::Place(*a, false);
    }
}

void World2D::Replace(Area2D& area) {
    if (area.IsAttached()) heard.push_back(Ref<Transform>(area.transform()));
}

void World2D::Watch(Area2D& area, bool on) {
    Transform& t = area.transform();
    // Areas on one object share its transform's watch, so it goes off only when no other area
    // there has a body.
    if (!on)
        for (Area2D* other : area.sceneObject().FindAll<Area2D>())
            if (other != &area && AreaAccess::Body(*other)) return;  // still needed
    t.Watch(watcher, on);
}

void World2D::Step(float dt) {
    if (areas == 0) return;
    world.Step(dt, 1, 1);
    // The bodies only carry shapes; where they are is the scene's business.
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        b->SetLinearVelocity(b2Vec2(0, 0));
        b->SetAngularVelocity(0);
    }
    // A handler that reshapes an area and then queries can queue new partings; they wait in the
    // emptied pending_ for the next step. The loop uses only the local list, not this world's
    // members.
    auto overlaps = std::move(pending_);
    pending_.clear();
    for (auto& o : overlaps) {
        if (!o.a || !o.b) continue;
        if (o.began) {
            o.a->overlapBegan(*o.b);
            // The first handler may have destroyed either area, so both refs are checked again.
            if (o.a && o.b) o.b->overlapBegan(*o.a);
        } else {
            o.a->overlapEnded(*o.b);
            if (o.a && o.b) o.b->overlapEnded(*o.a);
        }
    }
}

void World2D::Note(b2Contact* contact, bool began) {
    if (quiet) return;
    Area2D* a = AreaOf(contact->GetFixtureA());
    Area2D* b = AreaOf(contact->GetFixtureB());
    if (!a || !b || a == b) return;
    if (!a->isTrigger() && !b->isTrigger()) return;
    pending_.push_back({Ref<Area2D>(a), Ref<Area2D>(b), began});
}

}  // namespace detail

using detail::World2D;

// The body, world and order stay with the original; the copy gets its own when enabled.
Area2D::Area2D(const Area2D& other)
    : Component(other), overlapBegan(other.overlapBegan), overlapEnded(other.overlapEnded), offset_(other.offset_),
      trigger_(other.trigger_) {}

Area2D::~Area2D() { Release(true); }

void Area2D::SetTrigger(bool trigger) { trigger_ = trigger; }

void Area2D::SetOffset(const glm::vec2& offset) {
    offset_ = offset;
    Reshape();
}

void Area2D::Reshape() {
    // Only marks the shape as stale, so several setters in a row lead to one rebuild. Without a
    // body nothing is queued, because OnEnabled builds the shape anyway.
    reshape_ = true;
    if (body_) World2D::Replace(*this);
}

void Area2D::OnEnabled() {
    World2D* w = World2D::Of(sceneObject());
    if (!w || body_) return;
    world_ = w;
    // A fresh number at each enabling, also after a change of scene; queries use it to break ties
    // in depth.
    order_ = World2D::NextOrder();
    b2BodyDef def;
    def.type = b2_dynamicBody;  // only bodies that can move meet others
    def.fixedRotation = true;
    def.gravityScale = 0;
    body_ = w->world.CreateBody(&def);
    ++w->areas;
    reshape_ = true;
    World2D::Watch(*this, true);
    Place(true);
}

void Area2D::OnDisabled() { Release(); }

void Area2D::Release(bool quietly) {
    if (!body_) return;
    World2D& w = *world_;
    --w.areas;
    // DestroyBody calls EndContact at once for whatever still touches; quiet makes Note drop
    // these, so disabling an area raises no overlapEnded.
    w.quiet = true;
    w.world.DestroyBody(body_);
    w.quiet = false;
    body_ = nullptr;
    world_ = nullptr;
    if (!quietly && IsAttached()) World2D::Watch(*this, false);
}

bool Area2D::Contains(const glm::vec2& p) const {
    World2D::PlaceMoved();
    if (!body_) return false;
    for (const b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext())
        if (f->TestPoint(b2Vec2(p.x, p.y))) return true;
    return false;
}

void Area2D::Place(bool force) {
    if (!body_) return;
    const Transform& t = transform();
    const glm::vec3 position = t.Position();
    // The angle is the heading of the turned x axis in the x-y plane: a quarter turn about z makes
    // it (0, 1, 0), and atan2(1, 0) is about 1.571.
    const glm::vec3 right = t.Rotation() * glm::vec3(1, 0, 0);
    const float angle = std::atan2(right.y, right.x);
    const glm::vec3 s = t.WorldScale();
    const glm::vec2 scale(std::abs(s.x), std::abs(s.y));
    depth_ = position.z;
    // Box2D bodies have no scale, so it is baked into the fixtures and a new scale means new ones.
    // Contacts ended here are not quiet: an area that still overlaps after a rebuild reports an
    // end, then a new beginning.
    if (reshape_ || scale != placedScale_) {
        while (b2Fixture* f = body_->GetFixtureList()) body_->DestroyFixture(f);
        std::vector<std::unique_ptr<b2Shape>> shapes;
        MakeShapes(scale, shapes);
        for (auto& shape : shapes) {
            b2FixtureDef def;
            def.shape = shape.get();
            def.isSensor = true;  // shapes are found and overlap; nothing pushes anything
            def.density = 1;
            def.userData.pointer = reinterpret_cast<uintptr_t>(this);
            body_->CreateFixture(&def);
        }
        placedScale_ = scale;
        reshape_ = false;
        force = true;
    }
    const glm::vec2 at(position.x, position.y);
    if (force || at != placedPosition_ || angle != placedAngle_) {
        body_->SetTransform(b2Vec2(at.x, at.y), angle);
        placedPosition_ = at;
        placedAngle_ = angle;
    }
}

}  // namespace engine::physics2d
