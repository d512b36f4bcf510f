#pragma once
// The Box2D worlds behind the 2D areas: one per scene, in the scene's slot, so areas of two
// scenes never meet. Shared by the area and query code.
//
// Areas follow their objects through the transforms' change notices: only areas whose
// transform was moved, turned or scaled by code are placed again, before each fixed step and
// before each query.

#include <cstdint>
#include <vector>

#include <box2d/box2d.h>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/physics2d/Area2D.h"

namespace engine {
class Scene;
class Transform;
}  // namespace engine

namespace engine::physics2d::detail {

struct AreaAccess {
    static void Place(Area2D& c, bool force) { c.Place(force); }
    static void Rejoin(Area2D& c);
    static b2Body* Body(const Area2D& c) { return c.body_; }
    static std::uint64_t Order(const Area2D& c) { return c.order_; }
};

class World2D final : public b2ContactListener {
public:
    World2D();  // a scene's, made through Scene::Slot
    ~World2D() override;
    World2D(const World2D&) = delete;
    World2D& operator=(const World2D&) = delete;

    // The world of the object's scene; null for templates.
    static World2D* Of(const SceneObject& object);
    // Every scene's world, in the order they were made.
    static const std::vector<World2D*>& All();
    // Places the areas whose transforms code changed since they were last placed.
    static void PlaceMoved();
    // The area's shape changed: it is placed again with the others that moved.
    static void Replace(Area2D& area);
    static void Watch(Area2D& area, bool on);
    static std::uint64_t NextOrder();
    static void EnsureRunning();

    void Step(float dt);

    void BeginContact(b2Contact* contact) override { Note(contact, true); }
    void EndContact(b2Contact* contact) override { Note(contact, false); }

    b2World world{b2Vec2(0, 0)};
    std::size_t areas = 0;
    bool quiet = false;  // bodies being taken away: their partings are not news

private:
    void Note(b2Contact* contact, bool began);
    struct Overlap {
        Ref<Area2D> a, b;
        bool began;
    };
    std::vector<Overlap> pending_;
};

inline Area2D* AreaOf(b2Fixture* f) { return reinterpret_cast<Area2D*>(f->GetUserData().pointer); }

}  // namespace engine::physics2d::detail
