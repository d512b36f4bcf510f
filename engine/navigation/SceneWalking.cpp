#include "engine/navigation/SceneWalking.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <glm/gtc/quaternion.hpp>

#include "DetourCommon.h"
#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "engine/core/FrameClock.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/navigation/Walker.h"

namespace engine::navigation {

namespace {

constexpr int kFirstCapacity = 64;
// Sizes the crowd's neighbour grid and how far it looks for the mesh under a new agent.
constexpr float kCrowdReach = 1.0f;
// An object that moved more than this since the walker last put it there was moved by
// someone else, and the walker follows it.
constexpr float kMovedBySomeoneElse = 1e-3f;
constexpr float kLongestStep = 0.1f;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float Sane(float v, float fallback, float low) { return std::isfinite(v) ? std::max(v, low) : fallback; }

int StepOf(int32_t precedence) {
    const int p = std::clamp<int32_t>(precedence, 0, 99);
    return p * SceneWalking::kPrecedenceSteps / 100;
}

// The corners the crowd steers by reach the route's end: their length is what is left.
bool CornersReachEnd(const dtCrowdAgent& a, float& length) {
    if (a.ncorners == 0) return false;
    glm::vec3 at(a.npos[0], a.npos[1], a.npos[2]);
    length = 0.0f;
    for (int i = 0; i < a.ncorners; ++i) {
        const glm::vec3 c(a.cornerVerts[i * 3], a.cornerVerts[i * 3 + 1], a.cornerVerts[i * 3 + 2]);
        length += glm::distance(at, c);
        at = c;
    }
    return (a.cornerFlags[a.ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
}

}  // namespace

SceneWalking::SceneWalking(Scene& scene) : scene_(scene) {
    system_ = Systems::Add(Phase::Frame, kSystemOrder, [this] { Update(FrameClock::FrameSeconds()); });
}

SceneWalking::~SceneWalking() {
    Systems::Remove(system_);
    for (Member& m : members_)
        if (Walker* w = m.walker.Get()) {
            w->agent_ = -1;
            w->member_ = -1;
            w->scene_.Reset();
        }
    FreeCrowd();
}

bool SceneWalking::MakeCrowd(int capacity) {
    FreeCrowd();
    if (!mesh_) return false;
    crowd_ = dtAllocCrowd();
    if (!crowd_ || !crowd_->init(capacity, kCrowdReach, &mesh_->detour())) {
        FreeCrowd();
        Log::Error("walking: out of memory for a crowd of " + std::to_string(capacity) + " walkers in " + scene_.name());
        return false;
    }
    capacity_ = capacity;
    // Precedence shapes avoidance: a walker of low number keeps to the velocity it wants and
    // looks little ahead, one of high number weighs a near miss heavily and looks further.
    // Two walkers of the same number share the avoiding.
    const dtObstacleAvoidanceParams base = *crowd_->getObstacleAvoidanceParams(0);
    for (int step = 0; step < kPrecedenceSteps; ++step) {
        const float t = static_cast<float>(step) / (kPrecedenceSteps - 1);
        dtObstacleAvoidanceParams p = base;
        p.weightDesVel = 4.0f + (1.0f - 4.0f) * t;
        p.weightToi = 0.5f + (3.0f - 0.5f) * t;
        p.horizTime = 1.0f + (3.0f - 1.0f) * t;
        // Sampling velocities takes most of a crowd update. With the library's default of five
        // refinements 200 walkers took 0.90 ms a frame on the school floor; three take 0.75 ms
        // and still pass each other cleanly, which two walkers head on in a corridor show.
        p.adaptiveDepth = 3;
        crowd_->setObstacleAvoidanceParams(step, &p);
    }
    dtQueryFilter* filter = crowd_->getEditableFilter(0);
    mesh_->ApplyCosts(*filter);
    filter->setIncludeFlags(kAllAreas);
    costVersion_ = mesh_->CostVersion();
    return true;
}

void SceneWalking::FreeCrowd() {
    dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    capacity_ = 0;
}

void SceneWalking::SetMesh(std::shared_ptr<WalkMesh> mesh) {
    if (mesh == mesh_) return;
    FreeCrowd();  // before the mesh it steers on can go
    mesh_ = std::move(mesh);
    Rebuild(std::max<int>(kFirstCapacity, static_cast<int>(std::bit_ceil(members_.size()))));
}

void SceneWalking::Rebuild(int capacity) {
    for (Member& m : members_) {
        m.agent = -1;
        if (Walker* w = m.walker.Get()) w->agent_ = -1;
    }
    if (!MakeCrowd(capacity)) return;
    for (Member& m : members_) {
        Walker* w = m.walker.Get();
        if (!w) continue;
        glm::vec3 onMesh;
        const glm::vec3 from = w->movesObject ? w->transform().Position() : w->position_;
        if (mesh_->Snap(from, onMesh) && AddAgent(*w, onMesh)) Resume(*w);
    }
}

void SceneWalking::Fill(const Walker& w, dtCrowdAgentParams& p) const {
    std::memset(&p, 0, sizeof p);
    p.radius = Sane(w.bodyRadius, 0.5f, 0.0f);
    p.height = Sane(w.bodyHeight, 2.0f, 0.01f);
    p.maxAcceleration = Sane(w.maxAcceleration, 8.0f, 0.0f);
    p.maxSpeed = Sane(w.topSpeed, 3.5f, 0.0f);
    // The reaches the library's own examples use, in radii.
    p.collisionQueryRange = std::max(p.radius, 0.1f) * 12.0f;
    p.pathOptimizationRange = std::max(p.radius, 0.1f) * 30.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    p.obstacleAvoidanceType = static_cast<unsigned char>(StepOf(w.precedence));
    p.queryFilterType = 0;
}

bool SceneWalking::AddAgent(Walker& w, const glm::vec3& onMesh) {
    if (!crowd_) return false;
    dtCrowdAgentParams params;
    Fill(w, params);
    const float at[3] = {onMesh.x, onMesh.y, onMesh.z};
    int index = crowd_->addAgent(at, &params);
    if (index < 0) {
        // Full: a crowd twice the size takes everyone over, this walker included.
        w.position_ = onMesh;
        Rebuild(capacity_ * 2);
        return w.agent_ >= 0;
    }
    if (crowd_->getAgent(index)->state == DT_CROWDAGENT_STATE_INVALID) {
        crowd_->removeAgent(index);
        return false;
    }
    w.agent_ = index;
    if (w.member_ >= 0) members_[w.member_].agent = index;
    w.position_ = onMesh;
    w.velocity_ = glm::vec3(0.0f);
    if (w.movesObject) {
        w.transform().SetPosition(onMesh);
        w.placedAt_ = w.transform().Position();
    }
    return true;
}

void SceneWalking::RemoveAgent(Walker& w) {
    if (crowd_ && w.agent_ >= 0) crowd_->removeAgent(w.agent_);
    w.agent_ = -1;
    if (w.member_ >= 0) members_[w.member_].agent = -1;
    w.velocity_ = glm::vec3(0.0f);
}

void SceneWalking::RemoveMember(int index) {
    if (crowd_ && members_[index].agent >= 0) crowd_->removeAgent(members_[index].agent);
    if (index != static_cast<int>(members_.size()) - 1) {
        members_[index] = std::move(members_.back());
        if (Walker* moved = members_[index].walker.Get()) moved->member_ = index;
    }
    members_.pop_back();
}

void SceneWalking::Join(Walker& w) {
    if (w.member_ >= 0) return;
    w.scene_ = &scene_;
    w.member_ = static_cast<int>(members_.size());
    members_.push_back(Member{Ref<Walker>(w), -1});
    w.position_ = w.transform().Position();
    w.velocity_ = glm::vec3(0.0f);
    glm::vec3 onMesh;
    // A walker enabled again heads on for the goal it had.
    if (mesh_ && crowd_ && mesh_->Snap(w.position_, onMesh) && AddAgent(w, onMesh)) Resume(w);
}

void SceneWalking::Leave(Walker& w) {
    if (w.member_ < 0 || w.member_ >= static_cast<int>(members_.size())) return;
    RemoveMember(w.member_);
    w.member_ = -1;
    w.agent_ = -1;
    w.scene_.Reset();
    w.velocity_ = glm::vec3(0.0f);
}

void SceneWalking::Resume(Walker& w) {
    if (!w.hasGoal_ || w.arrived_ || w.agent_ < 0) return;
    glm::vec3 onMesh;
    const uint32_t ref = Finite(w.goal_) ? mesh_->Snap(w.goal_, onMesh) : 0;
    w.partialChecked_ = false;
    if (ref == 0) {
        crowd_->resetMoveTarget(w.agent_);
        w.route_ = RouteState::Unreachable;
        w.routeEnd_ = w.position_;
        return;
    }
    crowd_->requestMoveTarget(w.agent_, ref, &onMesh.x);
    w.route_ = RouteState::Planning;
    w.routeEnd_ = onMesh;
}

bool SceneWalking::Send(Walker& w, const glm::vec3& goal) {
    if (!crowd_ || w.agent_ < 0) return false;
    w.goal_ = goal;
    w.hasGoal_ = true;
    w.arrived_ = false;
    Resume(w);
    return w.route_ != RouteState::Unreachable;
}

void SceneWalking::Halt(Walker& w) {
    if (crowd_ && w.agent_ >= 0) crowd_->resetMoveTarget(w.agent_);
    w.hasGoal_ = false;
    w.arrived_ = false;
    w.route_ = RouteState::None;
}

bool SceneWalking::Place(Walker& w, const glm::vec3& point) {
    glm::vec3 onMesh;
    if (!mesh_ || !crowd_ || !Finite(point) || !mesh_->Snap(point, onMesh)) return false;
    RemoveAgent(w);
    if (!AddAgent(w, onMesh)) return false;
    Resume(w);
    return true;
}

float SceneWalking::DistanceLeft(const Walker& w) const {
    if (!w.hasGoal_) return 0.0f;
    if (w.agent_ < 0 || !crowd_) return Walker::kUnknown;
    if (w.arrived_) return glm::distance(w.position_, w.routeEnd_);
    if (w.route_ != RouteState::Complete && w.route_ != RouteState::Partial) return Walker::kUnknown;
    const dtCrowdAgent* a = crowd_->getAgent(w.agent_);
    float length = 0.0f;
    if (CornersReachEnd(*a, length)) return length;
    const float* target = a->corridor.getTarget();
    return mesh_->LengthAlong(w.position_, glm::vec3(target[0], target[1], target[2]),
                              reinterpret_cast<const uint32_t*>(a->corridor.getPath()), a->corridor.getPathCount());
}

void SceneWalking::ReadBack(Walker& w, float seconds) {
    const dtCrowdAgent* a = crowd_->getAgent(w.agent_);
    if (a->state == DT_CROWDAGENT_STATE_INVALID) {
        RemoveAgent(w);
        return;
    }
    w.position_ = glm::vec3(a->npos[0], a->npos[1], a->npos[2]);
    w.velocity_ = glm::vec3(a->vel[0], a->vel[1], a->vel[2]);

    if (w.hasGoal_ && !w.arrived_) {
        switch (a->targetState) {
            case DT_CROWDAGENT_TARGET_REQUESTING:
            case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
            case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
                // While a route is planned again the walker keeps walking the old one.
                if (!a->targetReplan) w.route_ = RouteState::Planning;
                break;
            case DT_CROWDAGENT_TARGET_VALID: {
                const float* target = a->corridor.getTarget();
                w.routeEnd_ = glm::vec3(target[0], target[1], target[2]);
                if (!a->partial) {
                    w.route_ = RouteState::Complete;
                    w.partialChecked_ = false;
                } else if (!w.partialChecked_) {
                    // The crowd plans long routes in pieces and calls a piece partial; a
                    // full search tells a goal that cannot be reached from one not reached yet.
                    w.partialChecked_ = true;
                    const Route full = mesh_->PlanRoute(w.position_, w.goal_);
                    w.route_ = full.state == RouteState::Complete ? RouteState::Complete : RouteState::Partial;
                }
                float left = 0.0f;
                const bool toEnd = CornersReachEnd(*a, left);
                const bool endIsFinal = !a->partial || w.route_ == RouteState::Partial;
                // A walker wider than the mesh was baked for comes to a stop short of an end by a wall.
                const float wider = std::max(0.0f, w.bodyRadius - mesh_->settings().walkerRadius);
                const bool stuck = wider > 0.0f && left <= Walker::kArriveTolerance + wider &&
                                   glm::length(glm::vec2(a->vel[0], a->vel[2])) < 0.1f * a->params.maxSpeed + 0.05f;
                if (toEnd && endIsFinal && (left <= std::max(w.arriveDistance, Walker::kArriveTolerance) || stuck)) {
                    crowd_->resetMoveTarget(w.agent_);
                    w.arrived_ = true;
                }
                break;
            }
            case DT_CROWDAGENT_TARGET_FAILED:
                w.route_ = RouteState::Unreachable;
                break;
            default:
                break;
        }
    }

    Transform& t = w.transform();
    if (w.movesObject) {
        t.SetPosition(w.position_);
        w.placedAt_ = t.Position();
    }
    const glm::vec2 across(w.velocity_.x, w.velocity_.z);
    if (w.turnsObject && glm::length(across) > 0.01f) {
        const glm::vec3 forward = t.Forward();
        const float have = std::atan2(forward.x, forward.z);
        const float want = std::atan2(across.x, across.y);
        float turn = std::remainder(want - have, 2.0f * glm::pi<float>());
        const float most = glm::radians(Sane(w.turnSpeed, 120.0f, 0.0f)) * seconds;
        turn = std::clamp(turn, -most, most);
        t.SetRotation(glm::angleAxis(have + turn, glm::vec3(0, 1, 0)));
    }
}

void SceneWalking::Update(float seconds) {
    // Walkers destroyed without their callbacks, or gone over to another scene.
    for (int i = static_cast<int>(members_.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(members_.size())) continue;
        Walker* w = members_[i].walker.Get();
        if (!w) {
            RemoveMember(i);
            continue;
        }
        Scene* now = w->sceneObject().scene();
        if (now != &scene_) {
            Leave(*w);
            if (now && w->IsRunning()) now->Slot<SceneWalking>().Join(*w);
        }
    }
    if (!crowd_ || !(seconds > 0.0f)) return;
    if (mesh_->CostVersion() != costVersion_) {
        mesh_->ApplyCosts(*crowd_->getEditableFilter(0));
        costVersion_ = mesh_->CostVersion();
    }

    for (std::size_t i = 0; i < members_.size(); ++i) {
        Walker* walker = members_[i].walker.Get();
        if (!walker) continue;
        Walker& w = *walker;
        if (w.agent_ < 0) {
            // Off the mesh: it joins once its object is near the mesh.
            glm::vec3 onMesh;
            if (mesh_->Snap(w.transform().Position(), onMesh) && AddAgent(w, onMesh)) Resume(w);
            continue;
        }
        if (w.movesObject && glm::distance(w.transform().Position(), w.placedAt_) > kMovedBySomeoneElse) {
            if (!Place(w, w.transform().Position())) RemoveAgent(w);
            continue;
        }
        dtCrowdAgentParams params;
        Fill(w, params);
        const dtCrowdAgentParams& now = crowd_->getAgent(w.agent_)->params;
        if (std::memcmp(&params, &now, sizeof params) != 0) crowd_->updateAgentParameters(w.agent_, &params);
    }

    // After a hitch the crowd catches up in steps of at most kLongestStep: in one long step
    // walkers would cut corners and run into each other before avoidance saw it coming.
    for (float left = seconds; left > 0.0f; left -= kLongestStep) crowd_->update(std::min(left, kLongestStep), nullptr);

    for (std::size_t i = 0; i < members_.size(); ++i) {
        Walker* w = members_[i].walker.Get();
        if (w && w->agent_ >= 0) ReadBack(*w, seconds);
    }
}

}  // namespace engine::navigation
