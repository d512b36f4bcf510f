#pragma once
// A wandering character: walks from waypoint to waypoint on its own. Its walker plans the
// route and avoids the others; its performer plays the walk, and the walk's root movement
// places the model, which is pulled back towards the walker whenever the two drift apart.
// A four-state machine ("Start", "Travel", "Paused", "NewDestination") picks the next
// waypoint each time it arrives.
//
// The waypoints are the children of `waypointParent` (or of the scene object named
// "Waypoints"). Nothing here is shared over the network: each device runs its own.

#include <array>
#include <limits>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/animation/PerformerHooks.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "world/npcState.h"

namespace engine::animation {
class Performer;
}
namespace engine::navigation {
class Walker;
}

class npcIndividual : public engine::Component, public engine::animation::RootMotionTaker {
public:
    // The resource every character's performer plays: the standard character choreography
    // with the flag "move" and the numbers "velx" and "vely".
    static constexpr std::string_view kStandardController = "Animation/StandardCharacter";
    static constexpr float kNoStopDistance = 0.5f;  // what a walker with no arrive distance gets

    engine::Ref<engine::SceneObject> waypointParent;
    float range = 1000;
    bool limitRange = false;
    float usualSpeed = 1;
    float moveTheshold = 0.05f;
    float synchThreshold = 0.1f;
    float synchDamping = 0.1f;
    float smoothTime = 0.1f;
    bool debugFSM = false;

    npcIndividual();

    void setSpeed(float newTargetSpeed, bool force);
    void setDestination(const glm::vec3& newDest);
    float getDistanceToDestination() const;
    // A random waypoint other than the one at `omit`: one ahead (between angMin and angMax
    // degrees off the heading) if there is any, else one aside, else a far one; with none,
    // the invalid vector.
    glm::vec3 getAWaypoint(const glm::vec3& omit, float angMin, float angMax);

    void enterStartState();
    void updateStartState();
    void enterTravelState();
    void updateTravelState();
    void enterPausedState();
    void updatePausedState();
    void enterNewDestinationState();
    void updateNewDestinationState();
    virtual void leaveState();

    // What it is doing, for its owners and tests.
    const std::string& CurrentState() const { return curState; }
    const glm::vec3& Destination() const { return destination; }
    float TargetSpeed() const { return targetSpeed; }
    float CurrentSpeed() const { return currentSpeed; }
    static glm::vec3 InvalidVector() { return glm::vec3(std::numeric_limits<float>::infinity()); }

    // The walk's root movement places the model, at the walker's height.
    void OnRootStep(engine::animation::Performer& performer, const engine::animation::RootStep& step) override;

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void TakeParts(std::string_view prefix);
    void Enter(std::string_view state);
    void UpdateState();

    engine::Ref<engine::animation::Performer> anim;
    engine::Ref<engine::navigation::Walker> agent;
    glm::vec3 currentPosition{0.0f}, nextPosition{0.0f}, deltaPosition{0.0f};
    glm::vec3 currentForward{0, 0, 1}, nextForward{0, 0, 1};
    float prevDeltaForward = 0, currDeltaForward = 0;
    float currentVelocity = 0;
    glm::vec2 agentVelocity{0.0f};
    float dxAgent = 0, dyAgent = 0, vxAgent = 0, vyAgent = 0;
    float agentSpeed = 0;
    glm::vec2 nextPosition2D{0.0f}, currAnimPosition2D{0.0f}, agentAnimOffset{0.0f};
    glm::vec3 currAnimPosition{0.0f};
    float agentAnimOffsetMagnitude = 0;
    float currentSpeed = 0, targetSpeed = 0, smoothDampVelocity = 0;
    glm::vec3 invalidVector;
    glm::vec3 destination{0.0f};
    std::string curState;
    std::array<npcState, 4> myStates;
};
ENGINE_COMPONENT(npcIndividual, waypointParent, range, limitRange, usualSpeed, moveTheshold, synchThreshold, synchDamping,
                 smoothTime, debugFSM);
