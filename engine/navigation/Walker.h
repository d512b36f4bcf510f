#pragma once
// A walker: a scene object that walks on its scene's walk mesh, steered by the scene's
// crowd so that walkers avoid each other. Give it a goal with WalkTo; each frame (in the
// frame phase, after the components' own OnFrame) the crowd moves it along its route.
//
// With movesObject the walker puts its object where it walks, and moving the object by
// other means moves the walker there too. Without it the walker only reports where it
// would be (WalkPosition) and its object stays where other code (root motion, say) puts it.
//
// A walker in a scene without a walk mesh, or too far from the mesh, is off the mesh: it
// stands still, IsOnMesh() is false and WalkTo refuses. It joins the mesh once one is
// installed or its object comes near one.

#include <cstdint>
#include <limits>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/navigation/WalkMesh.h"

namespace engine {
class Scene;
}

namespace engine::navigation {

class SceneWalking;

class Walker : public Component {
public:
    // Settings; changes take effect on the next frame.
    float topSpeed = 3.5f;         // metres per second
    float maxAcceleration = 8.0f;  // metres per second per second
    float turnSpeed = 120.0f;      // degrees per second, when it turns its object
    float arriveDistance = 0.0f;   // it stops once the rest of its route is no longer than this
    int32_t precedence = 50;       // 0 to 99: walkers with a lower number keep their course, higher ones give way
    float bodyRadius = 0.5f;
    float bodyHeight = 2.0f;
    bool movesObject = true;       // puts its object where it walks
    bool turnsObject = true;       // turns its object (about the vertical) towards where it walks

    // Distances closer than this count as arrived even with arriveDistance 0: a walker slows
    // down as it nears its goal and would otherwise only creep ever closer. A walker wider
    // than the mesh was baked for keeps further from walls, and that much more counts too.
    static constexpr float kArriveTolerance = 0.05f;

    Walker() = default;
    // A copy takes the settings only; it is placed on a mesh once its own object is active.
    Walker(const Walker& other);
    ~Walker() override;

    // Sets off towards `goal` (the nearest point of the mesh to it). False when the walker is
    // off the mesh or not running (nothing changes), or when no part of the mesh is near the
    // goal (the walker stops and RouteStatus() is Unreachable). A goal that can be reached only
    // in part is walked to as near as the mesh allows: RouteStatus() turns Partial.
    bool WalkTo(const glm::vec3& goal);
    // Drops the goal; the walker slows to a stop.
    void Stop();
    // Moves the walker at once to the mesh point nearest to `point`, keeping its goal (its
    // object too, when it moves its object). False when no mesh is near the point.
    bool PlaceAt(const glm::vec3& point);

    bool HasGoal() const { return hasGoal_; }
    const glm::vec3& Goal() const { return goal_; }
    RouteState RouteStatus() const { return route_; }
    // Its goal was reached (or, for a Partial route, the end of what can be walked).
    bool HasArrived() const { return arrived_; }
    bool IsOnMesh() const { return agent_ >= 0; }
    // Where the walker is on the mesh: its object's position when it moves its object.
    const glm::vec3& WalkPosition() const { return position_; }
    const glm::vec3& WalkVelocity() const { return velocity_; }
    // How far it still has to walk along its route: infinite while the route is being planned
    // and when it is off the mesh, 0 without a goal.
    float DistanceLeft() const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class SceneWalking;
    static constexpr float kUnknown = std::numeric_limits<float>::infinity();

    SceneWalking* Crowd() const;

    // Where it is kept in its scene's crowd.
    Ref<Scene> scene_;
    int member_ = -1;  // in the scene's list of walkers
    int agent_ = -1;   // in the crowd; -1 off the mesh
    // What the crowd reported at the end of the last frame.
    glm::vec3 position_{0.0f};
    glm::vec3 velocity_{0.0f};
    glm::vec3 placedAt_{0.0f};  // where it last put its object
    glm::vec3 goal_{0.0f};
    glm::vec3 routeEnd_{0.0f};  // where the route ends on the mesh
    RouteState route_ = RouteState::None;
    bool hasGoal_ = false;
    bool arrived_ = false;
    bool partialChecked_ = false;  // a partial route was confirmed as not a planning shortcut
};

ENGINE_COMPONENT(Walker, topSpeed, maxAcceleration, turnSpeed, arriveDistance, precedence, bodyRadius, bodyHeight,
                 movesObject, turnsObject);

}  // namespace engine::navigation
