#pragma once
// Spins its object about the vertical axis, 100 degrees per second.

#include <glm/glm.hpp>

#include "engine/core/Component.h"

class Rotate : public engine::Component {
public:
    glm::vec3 angle{0.0f};

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};
