#include "engine/physics2d/Area2D.h"

#include <cmath>
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/core/FrameClock.h"
#include "engine/physics2d/World2D.h"

namespace engine::physics2d {

namespace detail {

World2D& World2D::Get() {
    static World2D* w = new World2D();
    return *w;
}

World2D::World2D() {
    world.SetContactListener(this);
    world.SetAllowSleeping(false);  // sleeping bodies would stop reporting overlaps
    Engine::AddPhysicsStepper([this](float dt) { Step(dt); });
}

void World2D::Enlist(Area2D& c) { colliders.push_back(&c); }

void World2D::Delist(Area2D& c) { std::erase(colliders, &c); }

void World2D::SyncIfStale() {
    if (syncedFrame_ != FrameClock::FrameNumber()) SyncAll();
}

void World2D::SyncAll() {
    syncedFrame_ = FrameClock::FrameNumber();
    for (Area2D* c : colliders) AreaAccess::Place(*c, false);
}

void World2D::Step(float dt) {
    if (colliders.empty()) return;
    SyncAll();
    world.Step(dt, 1, 1);
    // The bodies only carry shapes; where they are is the scene's business.
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        b->SetLinearVelocity(b2Vec2(0, 0));
        b->SetAngularVelocity(0);
    }
    auto overlaps = std::move(pending_);
    pending_.clear();
    for (auto& o : overlaps) {
        if (!o.a || !o.b) continue;
        if (o.began) {
            o.a->overlapBegan(*o.b);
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

Area2D::Area2D(const Area2D& other)
    : Component(other), overlapBegan(other.overlapBegan), overlapEnded(other.overlapEnded), offset_(other.offset_),
      trigger_(other.trigger_) {}

Area2D::~Area2D() { Release(); }

void Area2D::SetTrigger(bool trigger) { trigger_ = trigger; }

void Area2D::SetOffset(const glm::vec2& offset) {
    offset_ = offset;
    Reshape();
}

void Area2D::OnEnabled() {
    auto& w = World2D::Get();
    order_ = w.nextOrder++;
    b2BodyDef def;
    def.type = b2_dynamicBody;  // only bodies that can move meet others
    def.fixedRotation = true;
    def.gravityScale = 0;
    body_ = w.world.CreateBody(&def);
    reshape_ = true;
    w.Enlist(*this);
    Place(true);
}

void Area2D::OnDisabled() { Release(); }

void Area2D::Release() {
    if (!body_) return;
    auto& w = World2D::Get();
    w.Delist(*this);
    w.quiet = true;
    w.world.DestroyBody(body_);
    w.quiet = false;
    body_ = nullptr;
}

bool Area2D::Contains(const glm::vec2& p) const {
    if (!body_) return false;
    for (const b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext())
        if (f->TestPoint(b2Vec2(p.x, p.y))) return true;
    return false;
}

void Area2D::Place(bool force) {
    if (!body_) return;
    const Transform& t = transform();
    const glm::vec3 position = t.Position();
    const glm::vec3 right = t.Rotation() * glm::vec3(1, 0, 0);
    const float angle = std::atan2(right.y, right.x);
    const glm::vec3 s = t.WorldScale();
    const glm::vec2 scale(std::abs(s.x), std::abs(s.y));
    depth_ = position.z;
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
