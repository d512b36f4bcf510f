/*
 * Scores an entering object only if it carries the ball tag, has a dynamic body and is falling.
 */
#include "minigames/HoopTrigger.h"

#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "engine/physics/Body.h"
#include "engine/physics/Hull.h"

namespace Tovak::Quadrel {

void HoopTrigger::OnOverlapBegan(engine::physics::Hull& other) {
    engine::SceneObject& ball = other.sceneObject();
    if (ballTag.empty() || !ball.HasTag(ballTag)) return;
    const engine::physics::Body* body = ball.Find<engine::physics::Body>();
    // The vertical velocity must be below zero: -0.1 scores, 0 does not.
    if (!body || body->motion != engine::physics::Motion::Dynamic || body->Velocity().y >= 0) return;
    ++baskets;
    engine::fsm::StateMachine::BroadcastEvent(kBasketEvent);
}

}  // namespace Tovak::Quadrel
