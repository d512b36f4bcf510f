/*
 * Connects a walker component to its scene's SceneWalking, which does the actual walking. Enabling
 * joins it, disabling or destruction leaves it, and the public calls are forwarded there through
 * Crowd(), with a fallback for when there is none.
 */
#include "engine/navigation/Walker.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/SceneWalking.h"

namespace engine::navigation {

// Lists the settings by hand, so a new one must be added here too. The crowd bookkeeping keeps its
// defaults: with a copied member_, the copy would pass for a member without having joined.
Walker::Walker(const Walker& other)
    : Component(other),
      topSpeed(other.topSpeed),
      maxAcceleration(other.maxAcceleration),
      turnSpeed(other.turnSpeed),
      arriveDistance(other.arriveDistance),
      precedence(other.precedence),
      bodyRadius(other.bodyRadius),
      bodyHeight(other.bodyHeight),
      movesObject(other.movesObject),
      turnsObject(other.turnsObject) {}

Walker::~Walker() {
    if (SceneWalking* crowd = Crowd()) crowd->Leave(*this);
}

// Null until the walker has joined, as member_ is then still -1.
SceneWalking* Walker::Crowd() const {
    Scene* scene = scene_.Get();
    return scene && member_ >= 0 ? scene->FindSlot<SceneWalking>() : nullptr;
}

void Walker::OnEnabled() {
    if (Scene* scene = sceneObject().scene()) scene->Slot<SceneWalking>().Join(*this);
}

void Walker::OnDisabled() {
    if (SceneWalking* crowd = Crowd()) crowd->Leave(*this);
}

bool Walker::WalkTo(const glm::vec3& goal) {
    SceneWalking* crowd = Crowd();
    if (!crowd || agent_ < 0) {
        Log::Warning("a walker that is not on a walk mesh cannot set off", &sceneObject());
        return false;
    }
    return crowd->Send(*this, goal);
}

void Walker::Stop() {
    if (SceneWalking* crowd = Crowd())
        crowd->Halt(*this);
    else
        hasGoal_ = arrived_ = false, route_ = RouteState::None;
}

bool Walker::PlaceAt(const glm::vec3& point) {
    SceneWalking* crowd = Crowd();
    return crowd && crowd->Place(*this, point);
}

float Walker::DistanceLeft() const {
    if (!hasGoal_) return 0.0f;
    const SceneWalking* crowd = Crowd();
    return crowd ? crowd->DistanceLeft(*this) : kUnknown;
}

}  // namespace engine::navigation
