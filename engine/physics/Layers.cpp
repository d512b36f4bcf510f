/*
 * Holds the one table of which layers meet, a 32-bit row for each layer, and carries changes into
 * the worlds that exist. SetMeet writes both rows of a pair, which keeps the table symmetric, then
 * Reapply adds the objects again with their new group and mask.
 */
#include "engine/physics/Layers.h"

#include "engine/core/SceneObject.h"

#include "engine/physics/WorldParts.h"

namespace engine::physics {

namespace {
// Bit b of rows[a] says whether a meets b. SetMeet(3, 5, false) leaves rows[3] at 0xFFFFFFDF and
// rows[5] at 0xFFFFFFF7.
uint32_t rows[Layers::kCount] = {
#define ENGINE_ALL_ 0xFFFFFFFFu
    ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_,
    ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_,
    ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_,
    ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_, ENGINE_ALL_,
#undef ENGINE_ALL_
};

// Bullet keeps the pairs it found; a changed table is applied by taking every object out of
// its world and putting it back. Tables are set up once, so this is rare.
void Reapply() {
    for (PhysicsWorld* w : detail::WorldAccess::All()) {
        btDiscreteDynamicsWorld& world = w->bullet();
        // Listed first, because removing and adding reorders the array being walked.
        std::vector<btCollisionObject*> objects;
        for (int i = 0; i < world.getNumCollisionObjects(); ++i) objects.push_back(world.getCollisionObjectArray()[i]);
        for (btCollisionObject* o : objects) {
            btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            if (!proxy) continue;
            const Hull* hull = detail::HullOf(o, -1);
            // An object that leads to no hull is filed under layer 0.
            const int layer = hull ? Layers::Clamp(hull->sceneObject().layer()) : 0;
            const int group = static_cast<int>(Layers::Bit(layer));
            const int mask = static_cast<int>(Layers::MaskOf(layer));
            // Bodies need their own calls: the dynamics world keeps a separate list of them.
            if (auto* rigid = btRigidBody::upcast(o)) {
                world.removeRigidBody(rigid);
                world.addRigidBody(rigid, group, mask);
            } else {
                world.removeCollisionObject(o);
                world.addCollisionObject(o, group, mask);
            }
        }
    }
}
}  // namespace

void Layers::SetMeet(int a, int b, bool meet) {
    a = Clamp(a);
    b = Clamp(b);
    // One row is enough to ask, as both always agree; an unchanged answer spares the costly
    // Reapply.
    if (Meet(a, b) == meet) return;
    if (meet) {
        rows[a] |= 1u << b;
        rows[b] |= 1u << a;
    } else {
        rows[a] &= ~(1u << b);
        rows[b] &= ~(1u << a);
    }
    Reapply();
}

bool Layers::Meet(int a, int b) { return (rows[Clamp(a)] >> Clamp(b)) & 1u; }

uint32_t Layers::MaskOf(int a) { return rows[Clamp(a)]; }

}  // namespace engine::physics
