/*
 * Drives a character by letting a walker plan the route while the animation moves the model. Each
 * frame measures the walker's motion, feeds it to the performer, pulls the model towards the
 * walker, runs the current state and finally eases the walker's top speed. States change speed
 * only through the target speed, and choose where to go through the waypoint search. After the
 * first destination is set, the cycle runs Travel, Paused, NewDestination and back to Travel, with
 * at most one change per frame.
 */
#include "world/npcIndividual.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/animation/Performer.h"
#include "engine/core/FrameClock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/navigation/Walker.h"

using engine::Log;
using engine::animation::Performer;
using engine::navigation::Walker;

namespace {

// A critically damped spring from `current` towards `target` that takes about `smoothTime`
// to settle; `velocity` carries its state from frame to frame. It never overshoots.
float DampTowards(float current, float target, float& velocity, float smoothTime, float seconds) {
    // The floor keeps the division below finite when smoothTime is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    if (!(seconds > 0.0f)) return current;
    const float omega = 2.0f / smoothTime;
    const float x = omega * seconds;
    // The polynomial stands in for e^x, so decay stays between 0 and 1 for long steps too. From 0
    // to 1 at rest, with smoothTime 0.1 and a 0.02 s step: omega is 20, x 0.4, decay about 0.67,
    // and the result about 0.06.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float carry = (velocity + omega * change) * seconds;
    velocity = (velocity - omega * carry) * decay;
    float result = target + (change + carry) * decay;
    // True when the result has reached or passed the target from the side it started on; it then
    // lands exactly there and the spring's speed is dropped.
    if ((target - current > 0.0f) == (result > target)) {
        result = target;
        velocity = 0.0f;
    }
    return result;
}

// The same for angles in degrees: it goes the short way round.
float DampAngleTowards(float current, float target, float& velocity, float smoothTime, float seconds) {
    // The remainder lies within 360 either way, so one correction is enough: from 350 to 10 it is
    // -340, which becomes +20. The target is then 370, so results are not wrapped into 0 to 360.
    float delta = std::fmod(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    if (delta < -180.0f) delta += 360.0f;
    return DampTowards(current, current + delta, velocity, smoothTime, seconds);
}

// Degrees between two directions; 0 when either has no length.
float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
    const float lengths = glm::length(a) * glm::length(b);
    if (!(lengths > 1e-12f)) return 0.0f;
    // Rounding can push the ratio just past 1, where acos would give NaN; hence the clamp.
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / lengths, -1.0f, 1.0f)));
}

}  // namespace

npcIndividual::npcIndividual() : invalidVector(InvalidVector()) {
    // UpdateState finds a state by these names, so they must match the strings the enter methods
    // pass to Enter.
    myStates = {{{"Start", &npcIndividual::enterStartState, &npcIndividual::updateStartState},
                 {"Travel", &npcIndividual::enterTravelState, &npcIndividual::updateTravelState},
                 {"Paused", &npcIndividual::enterPausedState, &npcIndividual::updatePausedState},
                 {"NewDestination", &npcIndividual::enterNewDestinationState,
                  &npcIndividual::updateNewDestinationState}}};
}

// ---- waking and start ------------------------------------------------------------------------

void npcIndividual::TakeParts(std::string_view prefix) {
    const std::string name = std::string(prefix) + sceneObject().name();
    anim = engine::Ref<Performer>(sceneObject().Find<Performer>());
    if (!anim) Log::Warning(name + " could not get Animator.", this);
    agent = engine::Ref<Walker>(sceneObject().Find<Walker>());
    if (!agent) Log::Warning(name + " could not get the NavMeshAgent.", this);
}

void npcIndividual::OnCreated() {
    TakeParts("");
    if (anim) {
        // Every character plays the one standard choreography; the template's clips fill it.
        if (engine::Resources::Exists(kStandardController)) {
            anim->choreography = nullptr;
            anim->choreographyPath = std::string(kStandardController);
        } else {
            Log::Warning("The Animator Controller " + std::string(kStandardController) + " could not be loaded.", this);
        }
    }
    // A walker that stops only on the very spot would creep towards it for ever.
    if (agent && agent->arriveDistance == 0.0f) agent->arriveDistance = kNoStopDistance;
    if (!waypointParent) {
        waypointParent = engine::Ref<engine::SceneObject>(engine::SceneObject::FindNamed("Waypoints"));
        if (!waypointParent) Log::Warning("Need to define some waypoints.", this);
    }
}

void npcIndividual::OnFirstFrame() {
    TakeParts("npcIndividual: ");
    // The walk's root movement places the model; the walker only says where it should be.
    if (agent) agent->movesObject = false;
    agentVelocity = glm::vec2(0.0f);
    // Both positions start at the model, so the first frame does not measure a jump from the
    // origin.
    currentPosition = nextPosition = currAnimPosition = transform().Position();
    currentForward = nextForward = transform().Forward();
    prevDeltaForward = currDeltaForward = 0;
    // Goes straight to choosing a destination; the Start state is not passed through here.
    enterNewDestinationState();
}

// ---- each frame ------------------------------------------------------------------------------

void npcIndividual::OnFrame() {
    if (!agent) return;  // nothing to follow (logged when it woke)
    Walker& walker = *agent;
    engine::Transform& t = transform();
    const float seconds = engine::FrameClock::FrameSeconds();

    // Where the walker went since the last frame, in the character's own axes.
    currentPosition = nextPosition;
    nextPosition = walker.WalkPosition();
    deltaPosition = nextPosition - currentPosition;
    // Only the components along the character's right and forward axes count; a walker 0.02 ahead
    // after 0.02 s gives a vyAgent of 1.
    dxAgent = glm::dot(deltaPosition, t.Right());
    dyAgent = glm::dot(deltaPosition, t.Forward());
    vxAgent = seconds > 0.0f ? dxAgent / seconds : 0.0f;
    vyAgent = seconds > 0.0f ? dyAgent / seconds : 0.0f;
    agentVelocity = glm::vec2(vxAgent, vyAgent);
    agentSpeed = glm::length(agentVelocity);

    // How far it turned this frame, signed, smoothed so that the walk does not jitter.
    currentForward = nextForward;
    nextForward = t.Forward();
    prevDeltaForward = currDeltaForward;
    currDeltaForward = AngleBetween(currentForward, nextForward);
    // AngleBetween has no sign, so the cross product supplies it: a turn from +z towards +x counts
    // as negative.
    if (glm::cross(currentForward, nextForward).y > 0.0f) currDeltaForward = -currDeltaForward;
    currDeltaForward = DampAngleTowards(prevDeltaForward, currDeltaForward, currentVelocity, smoothTime, seconds);

    if (anim) {
        if (agentSpeed > moveTheshold) {
            anim->SetFlag("move", true);
            // "velx" carries the smoothed turn in degrees, not the sideways speed vxAgent.
            anim->SetNumber("velx", currDeltaForward);
            anim->SetNumber("vely", vyAgent);
        } else {
            anim->SetFlag("move", false);
        }
    }

    // The model walks by its animation and drifts from the walker: pull it back across the
    // ground when it is off by more than a share of the walker's radius.
    nextPosition2D = glm::vec2(nextPosition.x, nextPosition.z);
    currAnimPosition = t.Position();
    currAnimPosition2D = glm::vec2(currAnimPosition.x, currAnimPosition.z);
    agentAnimOffset = nextPosition2D - currAnimPosition2D;
    agentAnimOffsetMagnitude = glm::length(agentAnimOffset);
    // With a radius of 0.5 and the default threshold, drift up to 0.05 is left alone. An offset of
    // 0.2 is then cut by a tenth, to 0.18, so the model glides instead of snapping.
    if (agentAnimOffsetMagnitude > walker.bodyRadius * synchThreshold) {
        const glm::vec2 to = currAnimPosition2D + agentAnimOffset * synchDamping;
        t.SetPosition({to.x, currAnimPosition.y, to.y});
    }

    // Runs before the easing below, so a target speed set by a state change takes effect in the
    // same frame.
    UpdateState();
    if (IsDestroyed() || !agent) return;

    currentSpeed = DampTowards(currentSpeed, targetSpeed, smoothDampVelocity, smoothTime, seconds);
    agent->topSpeed = currentSpeed;
}

void npcIndividual::OnRootStep(Performer&, const engine::animation::RootStep& step) {
    // The animation supplies the ground position, but the height comes from the walker, so the
    // model follows the mesh up and down.
    const float height = agent ? agent->WalkPosition().y : step.rootPosition.y;
    transform().SetPosition({step.rootPosition.x, height, step.rootPosition.z});
}

// ---- speed and destination -------------------------------------------------------------------

void npcIndividual::setSpeed(float newTargetSpeed, bool force) {
    // Without force, OnFrame eases towards the new speed. Entering Travel or Paused overwrites the
    // target again.
    targetSpeed = newTargetSpeed;
    if (!force) return;
    currentSpeed = newTargetSpeed;
    if (agent) agent->topSpeed = newTargetSpeed;
}

void npcIndividual::setDestination(const glm::vec3& newDest) {
    // A refused request leaves the old destination in place, and that is still the point the next
    // waypoint search omits.
    if (!agent || !agent->IsRunning() || !agent->IsOnMesh()) return;
    agent->WalkTo(newDest);
    destination = newDest;
}

float npcIndividual::getDistanceToDestination() const {
    if (agent) {
        const float left = agent->DistanceLeft();
        // An infinite, NaN or negative route length is not usable, so the straight line to the
        // destination stands in for it.
        if (std::isfinite(left) && left >= 0.0f) return left;
    }
    return glm::distance(transform().Position(), destination);
}

glm::vec3 npcIndividual::getAWaypoint(const glm::vec3& omit, float angMin, float angMax) {
    std::vector<glm::vec3> ahead, aside, far;
    if (waypointParent) {
        const engine::Transform& parent = waypointParent->transform();
        const glm::vec3 here = transform().Position();
        const glm::vec3 forward = transform().Forward();
        for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
            const glm::vec3 point = parent.Child(i)->Position();
            // Exact comparison works because the destination is a copy of a waypoint's position; a
            // waypoint moved since then is no longer recognised. With a single waypoint, nothing
            // is left to choose once it is the destination.
            if (point == omit) continue;
            if (limitRange && glm::distance(here, point) > range) {
                far.push_back(point);
                continue;
            }
            // The angle is unsigned, so 0 to 90 covers the whole half in front, left and right
            // alike. A waypoint on the character's own spot gives 0.
            const float angle = AngleBetween(forward, point - here);
            (angle >= angMin && angle <= angMax ? ahead : aside).push_back(point);
        }
    }
    // The first list with an entry wins, and the pick within it is random.
    for (const std::vector<glm::vec3>* list : {&ahead, &aside, &far})
        if (!list->empty()) return (*list)[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(list->size())))];
    Log::Warning("Need to have more than one waypoint defined.", this);
    return invalidVector;
}

// ---- states ----------------------------------------------------------------------------------

void npcIndividual::leaveState() {
    if (debugFSM) Log::Info(curState + ": Leaving ", this);
}

void npcIndividual::Enter(std::string_view state) {
    // Must come before curState changes, so that leaveState still sees the old state's name; on
    // the first entry that name is empty.
    leaveState();
    curState = std::string(state);
    if (debugFSM) Log::Info(curState + ": entering", this);
}

void npcIndividual::UpdateState() {
    for (const npcState& s : myStates)
        if (s.stateName == curState) {
            if (s.updateStateFn) (this->*s.updateStateFn)();
            // The update may have changed curState. Going on through the table could match the new
            // state too: Paused would run NewDestination in the same frame.
            return;
        }
    Log::Error("Unrecognized state: " + curState, this);
}

void npcIndividual::enterStartState() { Enter("Start"); }
void npcIndividual::updateStartState() { enterNewDestinationState(); }

void npcIndividual::enterTravelState() {
    Enter("Travel");
    targetSpeed = usualSpeed;
}

void npcIndividual::updateTravelState() {
    if (agent && getDistanceToDestination() < agent->arriveDistance) enterPausedState();
}

void npcIndividual::enterPausedState() {
    Enter("Paused");
    // The walker only starts to slow down here, because the next frame's update already leaves
    // this state; the target stays 0 until Travel is entered again.
    targetSpeed = 0;
}

void npcIndividual::updatePausedState() { enterNewDestinationState(); }

void npcIndividual::enterNewDestinationState() {
    Enter("NewDestination");
    // Passing the current destination as the one to omit keeps the character from choosing the
    // waypoint it has just reached.
    setDestination(getAWaypoint(destination, 0, 90));
}

// Travel first compares the distance one frame after this, since UpdateState runs one update per
// frame.
void npcIndividual::updateNewDestinationState() { enterTravelState(); }
