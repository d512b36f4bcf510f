/*
 * Makes wandering characters by copying a randomly chosen template to a random walk mesh point,
 * then giving the copy its own heading, precedence and usual speed. The search radius is worked
 * out on creation, so that must come before the first character is made. A missing or empty
 * template ends the attempt with a warning and null.
 */
#include "world/npcFactory.h"

#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/navigation/WalkMesh.h"
#include "engine/navigation/Walker.h"
#include "world/npcIndividual.h"

using engine::Log;
using engine::Random;

// With the defaults, 1000 x 0.05 gives 50. A later change of envRange or seekFraction does not
// reach seekRange by itself.
void npcFactory::OnCreated() { seekRange = envRange * seekFraction; }

glm::vec3 npcFactory::randomPointOnNavMesh(int depth) {
    const engine::navigation::WalkMesh* mesh =
        sceneObject().scene() ? engine::navigation::WalkMesh::Of(*sceneObject().scene()) : nullptr;
    const glm::vec3 middle = center ? center->transform().Position() : transform().Position();
    // A point with no mesh near it is tried again elsewhere, a bounded number of times.
    for (;; ++depth) {
        const glm::vec2 p = Random::InsideUnitCircle();
        const glm::vec3 candidate = middle + envRange * glm::vec3(p.x, 0.0f, p.y);
        if (mesh)
            if (auto onMesh = mesh->NearestPoint(candidate, seekRange, engine::navigation::kAllAreas)) return *onMesh;
        // The starting depth counts against the limit: from 0 with maxDepth 10 there are eleven
        // tries. Without a mesh each of them fails and the zero vector comes back.
        if (depth >= maxDepth) return glm::vec3(0.0f);
    }
}

engine::SceneObject* npcFactory::CreateNPC() {
    const glm::vec3 position = randomPointOnNavMesh(0);
    if (NPCModels.empty()) {
        Log::Warning("The NPC factory has no templates to copy.", this);
        return nullptr;
    }
    // The size is passed as the upper bound, which relies on the integer Range leaving that bound
    // out.
    const engine::Ref<engine::SceneObject>& model =
        NPCModels[static_cast<std::size_t>(Random::Range(0, static_cast<int>(NPCModels.size())))];
    const float turn = Random::Range(0.0f, 360.0f);
    if (!model) {
        Log::Warning("The NPC factory picked an empty template slot.", this);
        return nullptr;
    }
    const glm::quat rotation = glm::angleAxis(glm::radians(turn), glm::vec3(0, 1, 0));
    engine::SceneObject& copy = engine::Copy(*model, position, rotation, NPCparent ? &NPCparent->transform() : nullptr);

    // A template may bring its own character settings; a second one would fight the first.
    npcIndividual* individual = copy.Find<npcIndividual>();
    if (!individual) individual = &copy.Add<npcIndividual>();

    if (auto* walker = copy.Find<engine::navigation::Walker>())
        walker->precedence = static_cast<int32_t>(std::floor(Random::Range(0.0f, 99.0f)));
    else
        Log::Warning("New NPC does not have a NavMeshAgent.", this);

    // With the defaults the copy walks at 0.8 to 1.2. It reads this value each time it enters
    // Travel.
    individual->usualSpeed = usualSpeed + Random::Range(-usualSpeedVariation, usualSpeedVariation);
    return &copy;
}

// The new slot is empty; until it is filled, CreateNPC returns null whenever it picks it.
void npcFactory::AddNPCtemplate() { NPCModels.emplace_back(); }

void npcFactory::RemoveNPCtemplate(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= NPCModels.size()) {
        Log::Warning("No NPC template slot " + std::to_string(index) + " to remove.", this);
        return;
    }
    // Later templates move down one index, so indices held elsewhere shift.
    NPCModels.erase(NPCModels.begin() + index);
}
