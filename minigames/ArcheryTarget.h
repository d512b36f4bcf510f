#pragma once
// The archery target: arrows that fly into its trigger stick there, and each one is scored by
// its distance from the bull's-eye across the target's face (the depth does not count) in five
// rings. Every scored hit tells the scene's state machines "TARGET HIT"; they read the score
// through GetScore. Leaving archery mode pulls the stuck arrows out.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsEvents.h"

namespace Tovak::Quadrel {

class ArcheryTarget : public engine::Component, public engine::physics::PhysicsEvents {
public:
    static constexpr const char* kHitEvent = "TARGET HIT";

    std::string arrowTag;
    float arrowPushback = 3;
    engine::Ref<engine::Transform> centerPoint;
    // Outer radii, innermost first; a distance equal to a radius is inside that ring.
    float yellowRingRad = 0, redRingRad = 0, blueRingRad = 0, blackRingRad = 0, whiteRingRad = 0;
    int32_t lastScore = 0;
    std::vector<engine::Ref<engine::Transform>> arrows;
    glm::vec3 arrowDebug{0.0f};
    float parentScale = 1;
    // Each scored hit with the score it counts (the kept one beyond the white ring).
    engine::Event<int32_t> scored;

    int32_t GetScore() const { return lastScore; }
    void ClearArrows();
    void CalculateScore(engine::Transform& arrow);

protected:
    void OnCreated() override;
    void OnDestroyed() override;
    void OnOverlapBegan(engine::physics::Hull& other) override;

private:
    engine::HandlerId clearing_ = 0;
};
ENGINE_COMPONENT(ArcheryTarget, arrowTag, arrowPushback, centerPoint, yellowRingRad, redRingRad, blueRingRad, blackRingRad,
                 whiteRingRad, lastScore);

}  // namespace Tovak::Quadrel
