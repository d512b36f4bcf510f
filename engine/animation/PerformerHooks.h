#pragma once
// What a Performer tells the other components of its object. A component takes part by
// deriving from one of these interfaces; the performer looks for them on its own object.

#include <string_view>

#include <glm/glm.hpp>

#include "engine/animation/ClipData.h"

namespace engine::animation {

class Performer;

// One step of root movement, in world space.
struct RootStep {
    glm::vec3 positionChange{0.0f};  // how far the root moved in this step
    glm::vec3 rootPosition{0.0f};    // the object's position with that change applied
    float seconds = 0;               // the step's length (scaled time)
    bool applied = false;            // the performer's moveWithRoot
};

// Takes the root's movement instead of the performer: with one on the object the performer
// never moves the object itself, and calls it on every step (moveWithRoot or not).
class RootMotionTaker {
public:
    virtual ~RootMotionTaker() = default;
    virtual void OnRootStep(Performer& performer, const RootStep& step) = 0;
};

// Sets limb goals (Performer::Goal) once the pose of a step is known, before the limbs are
// bent towards them.
class ReachPlanner {
public:
    virtual ~ReachPlanner() = default;
    virtual void OnReachPass(Performer& performer) = 0;
};

struct ClipEventNotice {
    std::string_view name;      // ClipEvent::name
    const Clip* clip = nullptr; // valid during the call
    float time = 0;             // the event's place in the clip, seconds
    float weight = 0;           // the clip's share of its layer's pose when it passed
    int layer = 0;
    std::string_view state;
};

// Hears a clip's events each time playback passes them, also when one step jumps past them;
// an event passed twice in one step (a loop shorter than the step) is told twice.
class ClipEventListener {
public:
    virtual ~ClipEventListener() = default;
    virtual void OnClipEvent(Performer& performer, const ClipEventNotice& event) = 0;
};

}  // namespace engine::animation
