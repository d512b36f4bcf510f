#pragma once
// Fills an area with wandering characters: each is a copy of one of the character templates,
// put at a random point of the scene's walk mesh near `center`, turned at random, given an
// avoidance precedence and a walking speed of its own.

#include <vector>

#include <glm/glm.hpp>

#include "engine/animation/Choreography.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class npcFactory : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> NPCModels;  // templates with a performer and a walker
    engine::Ref<engine::SceneObject> center;                   // unset: the factory's own object
    float envRange = 1000;
    float seekFraction = 0.05f;
    float seekRange = 0;  // envRange x seekFraction, worked out when the factory wakes
    engine::Ref<engine::SceneObject> NPCparent;
    float usualSpeed = 1;
    float usualSpeedVariation = 0.2f;
    engine::animation::ChoreographyPtr NPCAnimator;  // kept for the content; the factory does not use it
    int maxDepth = 10;

    // The new character, or null when there is no template to copy (logged).
    engine::SceneObject* CreateNPC();
    void AddNPCtemplate();
    void RemoveNPCtemplate(int index);
    // A walk mesh point near a random point of the area; after maxDepth failed retries the
    // zero vector.
    glm::vec3 randomPointOnNavMesh(int depth);

protected:
    void OnCreated() override;
};
ENGINE_COMPONENT(npcFactory, NPCModels, center, envRange, seekFraction, seekRange, NPCparent, usualSpeed,
                 usualSpeedVariation, maxDepth);
