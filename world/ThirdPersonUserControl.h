#pragma once
// Reads the player's input for the motor on the same object: the "Horizontal" and "Vertical"
// axes (keys on the desktop, the on-screen stick on touch screens, both through the virtual
// input layer), the "Jump" button and crouching (the C key, or the on-screen "Crouch"
// button). Movement is relative to the main camera, flattened onto the ground; without a main
// camera it is in world directions.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace Tovak::Quadrel {

class ThirdPersonCharacter;

class ThirdPersonUserControl : public engine::Component {
public:
    // Forgets the movement request (the motor's own StopMove brings the body to rest).
    void StopMove();

    glm::vec3 MoveRequest() const { return m_Move; }

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

private:
    engine::Ref<ThirdPersonCharacter> m_Character;
    engine::Ref<engine::Transform> m_Cam;  // the main camera's; empty without one
    glm::vec3 m_CamForward{0.0f};
    glm::vec3 m_Move{0.0f};
    bool m_Jump = false;  // a press not yet handed to the motor
};
ENGINE_COMPONENT(ThirdPersonUserControl);

}  // namespace Tovak::Quadrel
