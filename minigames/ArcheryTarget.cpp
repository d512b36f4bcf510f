/*
 * Catches tagged arrows, freezes them where they struck and turns their distance from the centre
 * into a score. An overlap leads to CalculateScore, which stores the score before telling first
 * the listeners of `scored` and then the state machines. Stuck arrows are remembered until archery
 * mode is left.
 */
#include "minigames/ArcheryTarget.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/StateMachine.h"
#include "engine/physics/Body.h"
#include "engine/physics/Hull.h"
#include "minigames/ArcheryMode.h"

namespace Tovak::Quadrel {

void ArcheryTarget::OnCreated() {
    const engine::Transform* parent = transform().Parent();
    // Only the x scale is taken, so distances are right only under a parent scaled evenly across
    // the face.
    parentScale = parent ? parent->LocalScale().x : 1.0f;
    clearing_ = ArcheryMode::OnExitArchery.Add(*this, &ArcheryTarget::ClearArrows);
}

void ArcheryTarget::OnDestroyed() {
    ArcheryMode::OnExitArchery.Remove(clearing_);
    clearing_ = 0;
}

void ArcheryTarget::OnOverlapBegan(engine::physics::Hull& other) {
    engine::SceneObject& arrow = other.sceneObject();
    if (arrowTag.empty() || !arrow.HasTag(arrowTag)) return;
    // Placed once the body is kinematic, so that it is held there from the next step on.
    engine::Transform& t = arrow.transform();
    const glm::vec3 stuckAt = t.Position() - t.Forward() * arrowPushback;
    const glm::quat facing = t.Rotation();
    // With its hull off, a stuck arrow cannot begin another overlap and score twice.
    other.SetEnabled(false);
    if (auto* body = arrow.Find<engine::physics::Body>()) {
        body->SetVelocity(glm::vec3(0.0f));
        body->SetSpin(glm::vec3(0.0f));
        body->SetMotion(engine::physics::Motion::Kinematic);
    }
    t.SetPositionAndRotation(stuckAt, facing);
    arrows.emplace_back(&t);
    CalculateScore(t);
}

void ArcheryTarget::CalculateScore(engine::Transform& arrow) {
    // Without a centre the arrow still sticks, but neither event is sent, so a round does not
    // count it as a hit.
    if (!centerPoint) {
        engine::Log::Warning("The archery target has no centre point: the hit is not scored", this);
        return;
    }
    const glm::vec3 p = centerPoint->PointToLocal(arrow.Position());
    arrowDebug = {p.x, p.y, 0};
    const float d = glm::length(centerPoint->LocalPosition() - arrowDebug) * parentScale;
    char line[64];
    std::snprintf(line, sizeof line, "Archery hit at %.3f from the centre", static_cast<double>(d));
    engine::Log::Info(line, this);
    // Tested from the inside out, so the radii must grow: with yellow at 0.1 and red at 0.2, a
    // distance of 0.15 fails the first test and scores 50.
    if (d <= yellowRingRad) lastScore = 100;
    else if (d <= redRingRad) lastScore = 50;
    else if (d <= blueRingRad) lastScore = 10;
    else if (d <= blackRingRad) lastScore = 5;
    else if (d <= whiteRingRad) lastScore = 1;
    // Beyond the white ring the previous hit's score stands.
    scored(lastScore);
    engine::fsm::StateMachine::BroadcastEvent(kHitEvent);
}

void ArcheryTarget::ClearArrows() {
    for (auto& arrow : arrows)
        if (arrow) engine::Destroy(arrow->sceneObject());
    arrows.clear();
}

}  // namespace Tovak::Quadrel
