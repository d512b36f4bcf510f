#pragma once

#include <cstdint>
#include <unordered_map>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"

namespace Tovak::Quadrel {

// Goes on the player template: a tap or click on somebody else's player (a press and release
// that hardly moved, not on the UI) opens a conversation with that player.
class ChatTapTarget : public engine::Component {
public:
    // How far away a player can be tapped, in world units.
    float reach = 30.0f;
    // A press that moves further than this (screen pixels) is a drag of the view, not a tap.
    float tapSlop = 12.0f;

    // The tap itself: true when the ray through the screen point finds this object first and
    // the conversation was asked for.
    bool TapAt(glm::vec2 screenPoint);

protected:
    void OnFrame() override;

private:
    bool pressed_ = false;
    glm::vec2 pressedAt_{0.0f};
    std::unordered_map<int32_t, glm::vec2> touchesAt_;
};

ENGINE_COMPONENT(ChatTapTarget, reach, tapSlop);

}  // namespace Tovak::Quadrel
