#pragma once
// What the wandering characters need, built in code: a floor with obstacles baked into the
// scene's walk mesh, a small walking skeleton with an idle and a walk that moves its root, the
// standard character choreography as the content ships it, character templates and waypoints.

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/animation/ClipData.h"
#include "engine/animation/Performer.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/core/Transform.h"
#include "engine/navigation/WalkMesh.h"
#include "engine/navigation/Walker.h"
#include "world/npcIndividual.h"
#include "world/npcWaypointScript.h"

namespace npc_test {

using namespace engine;
using namespace engine::animation;
using namespace engine::navigation;

// The courtyard: 24 m square, a fountain in the middle and two benches.
inline WalkGeometry Courtyard() {
    WalkGeometry g;
    g.AddBox({0, -0.25f, 0}, {24, 0.5f, 24}, kDefaultArea);
    g.AddBox({0, 0.6f, 0}, {3, 1.2f, 3}, kNotWalkable);       // fountain
    g.AddBox({-6, 0.5f, 5}, {4, 1.0f, 0.8f}, kNotWalkable);   // benches
    g.AddBox({6, 0.5f, -5}, {0.8f, 1.0f, 4}, kNotWalkable);
    return g;
}
struct Obstacle {
    glm::vec2 centre, half;
};
inline const std::vector<Obstacle> kObstacles{{{0, 0}, {1.5f, 1.5f}}, {{-6, 5}, {2, 0.4f}}, {{6, -5}, {0.4f, 2}}};

inline std::shared_ptr<WalkMesh> InstallCourtyard() {
    static std::shared_ptr<WalkMesh> mesh = WalkMesh::Bake(Courtyard()).value();
    WalkMesh::Install(Scenes::Active(), mesh);
    return mesh;
}

inline SkeletonPtr Skeleton() {
    auto s = std::make_shared<engine::animation::Skeleton>();
    s->joints.push_back({"Hips", -1, {0, 1, 0}});
    s->joints.push_back({"Spine", 0, {0, 0.4f, 0}});
    s->joints.push_back({"Head", 1, {0, 0.4f, 0}});
    return s;
}

inline Curve RootAlongZ(float metresPerSecond, float duration) {
    Curve c;
    c.joint = 0;
    c.channel = Channel::Position;
    c.times = {0, duration};
    c.values = {{0, 1, 0, 0}, {0, 1, metresPerSecond * duration, 0}};
    return c;
}

// "Idle" stands; "Walk" carries its root forward 1 m each second.
inline std::vector<ClipPtr> Clips() {
    auto idle = std::make_shared<Clip>();
    idle->name = "Idle";
    idle->duration = 1;
    idle->curves.push_back(RootAlongZ(0, 1));
    auto walk = std::make_shared<Clip>();
    walk->name = "Walk";
    walk->duration = 1;
    walk->curves.push_back(RootAlongZ(1, 1));
    return {idle, walk};
}

// The standard character choreography in its readable form, as the content provides it.
inline const char* kStandardCharacter = R"({
  "parameters": [
    {"name": "move", "type": "flag"},
    {"name": "velx", "type": "number"},
    {"name": "vely", "type": "number"}
  ],
  "layers": [{
    "name": "Base",
    "states": [
      {"name": "Idle", "clip": "Idle"},
      {"name": "Walking", "line": "vely", "clips": [{"clip": "Idle", "at": 0}, {"clip": "Walk", "at": 1}]}
    ],
    "transitions": [
      {"from": "Idle", "to": "Walking", "when": [{"parameter": "move", "is": true}], "blend": 0.2},
      {"from": "Walking", "to": "Idle", "when": [{"parameter": "move", "is": false}], "blend": 0.2}
    ]
  }]
})";

inline void RegisterStandardCharacter() {
    Resources::RegisterText(std::string(npcIndividual::kStandardController), kStandardCharacter);
}

// A character template: a model with its performer and a walker (the kind the school's
// content makes), with or without either part.
inline Ref<SceneObject> CharacterTemplate(std::string name, bool performer = true, bool walker = true) {
    Ref<SceneObject> t = SceneObject::CreateTemplate(std::move(name));
    if (performer) {
        Performer& p = t->Add<Performer>();
        p.skeleton = Skeleton();
        p.clips = Clips();
    }
    if (walker) {
        Walker& w = t->Add<Walker>();
        w.bodyRadius = 0.3f;
        w.bodyHeight = 1.8f;
    }
    return t;
}

inline Ref<SceneObject> Waypoints(const std::vector<glm::vec3>& points, std::string name = "Waypoints") {
    Ref<SceneObject> parent = SceneObject::Create(std::move(name));
    int i = 0;
    for (const glm::vec3& p : points) {
        Ref<SceneObject> w = SceneObject::Create("Waypoint" + std::to_string(i++), &parent->transform());
        w->transform().SetPosition(p);
        w->Add<npcWaypointScript>();
    }
    return parent;
}

}  // namespace npc_test
