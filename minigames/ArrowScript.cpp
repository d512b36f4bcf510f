/*
 * Turns a flying arrow along its velocity, leaving nocked and stuck arrows alone because their
 * bodies are kinematic, and motionless ones too.
 */
#include "minigames/ArrowScript.h"

#include "minigames/BowScript.h"

namespace Tovak::Quadrel {

void ArrowScript::OnCreated() { arrowRb = sceneObject().Find<engine::physics::Body>(); }

void ArrowScript::OnPhysicsStep() {
    if (!arrowRb || arrowRb->motion != engine::physics::Motion::Dynamic) return;
    const glm::vec3 v = arrowRb->Velocity();
    if (v == glm::vec3(0.0f)) return;
    FaceAlong(transform(), v);
}

}  // namespace Tovak::Quadrel
