#pragma once
// The one Box2D world behind the 2D colliders, shared by the collider and query code.

#include <cstdint>
#include <vector>

#include <box2d/box2d.h>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/physics2d/Area2D.h"

namespace engine::physics2d::detail {

struct AreaAccess {
    static void Place(Area2D& c, bool force) { c.Place(force); }
    static b2Body* Body(const Area2D& c) { return c.body_; }
    static std::uint64_t Order(const Area2D& c) { return c.order_; }
};

class World2D final : public b2ContactListener {
public:
    static World2D& Get();

    void Enlist(Area2D& c);
    void Delist(Area2D& c);
    void SyncIfStale();
    void SyncAll();
    void Step(float dt);

    void BeginContact(b2Contact* contact) override { Note(contact, true); }
    void EndContact(b2Contact* contact) override { Note(contact, false); }

    b2World world{b2Vec2(0, 0)};
    std::vector<Area2D*> colliders;
    std::uint64_t nextOrder = 1;
    bool quiet = false;  // bodies being taken away: their partings are not news

private:
    World2D();
    void Note(b2Contact* contact, bool began);
    struct Overlap {
        Ref<Area2D> a, b;
        bool began;
    };
    std::vector<Overlap> pending_;
    int64_t syncedFrame_ = -1;
};

inline Area2D* AreaOf(b2Fixture* f) { return reinterpret_cast<Area2D*>(f->GetUserData().pointer); }

}  // namespace engine::physics2d::detail
