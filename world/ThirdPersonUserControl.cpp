/*
 * Frames latch jump presses, and each physics step reads the axes and crouch, turns them into a
 * world-space request and hands it to the motor with the latched jump. The camera and the motor
 * are looked up once, on the first frame; without a motor the step still updates the request.
 */
#include "world/ThirdPersonUserControl.h"

#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "world/ThirdPersonCharacter.h"

namespace Tovak::Quadrel {

using engine::input::Input;

void ThirdPersonUserControl::OnFirstFrame() {
    if (engine::camera::Camera* main = engine::camera::Camera::Primary()) {
        m_Cam = &main->transform();
    } else {
        engine::Log::Warning(
            "No camera tagged \"MainCamera\" was found: camera-relative controls need one, so \"" +
                sceneObject().name() + "\" moves in world directions",
            this);
    }
    m_Character = sceneObject().Find<ThirdPersonCharacter>();
}

void ThirdPersonUserControl::OnFrame() {
    // Frames and physics steps do not run one to one, so a press stays latched until a step takes
    // it.
    if (!m_Jump) m_Jump = Input::ButtonPressed("Jump");
}

void ThirdPersonUserControl::OnPhysicsStep() {
    const float h = Input::Axis("Horizontal");
    const float v = Input::Axis("Vertical");
    const bool crouch = Input::Held(engine::input::Key::C) || Input::ButtonHeld("Crouch");

    if (m_Cam) {
        const glm::vec3 forward = m_Cam->Forward();
        const glm::vec3 flat(forward.x, 0.0f, forward.z);
        // A camera looking straight down has no horizontal forward; rounding noise is not one.
        const float length = glm::length(flat);
        // Rescaling keeps pitch from slowing the walk: forward (0, -0.8, 0.6) flattens to length
        // 0.6 and becomes (0, 0, 1).
        m_CamForward = length > 1e-6f ? flat / length : glm::vec3(0.0f);
        m_Move = v * m_CamForward + h * m_Cam->Right();
    } else {
        m_Move = v * glm::vec3(0, 0, 1) + h * glm::vec3(1, 0, 0);
    }

    if (m_Character) m_Character->Move(m_Move, crouch, m_Jump);
    m_Jump = false;
}

void ThirdPersonUserControl::StopMove() { m_Move = glm::vec3(0.0f); }

}  // namespace Tovak::Quadrel
