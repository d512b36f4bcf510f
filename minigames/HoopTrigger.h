#pragma once
// The trigger inside a basketball hoop: a ball that drops through it (moving downwards as it
// enters) is a basket. Each basket is counted and told to every state machine of the scene as
// "BASKET", which keep the round's score; a ball that rises into the hoop from below counts
// nothing.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsEvents.h"

namespace Tovak::Quadrel {

class HoopTrigger : public engine::Component, public engine::physics::PhysicsEvents {
public:
    static constexpr const char* kBasketEvent = "BASKET";

    std::string ballTag = "Ball";
    int32_t baskets = 0;

protected:
    void OnOverlapBegan(engine::physics::Hull& other) override;
};
ENGINE_COMPONENT(HoopTrigger, ballTag, baskets);

}  // namespace Tovak::Quadrel
