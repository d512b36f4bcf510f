#pragma once
// Text placed in the world at its object (a letter on a board tile, a label over a door), in
// the world's units; the renderer draws it facing its object's forward axis.

#include <string>

#include "engine/core/Component.h"
#include "engine/graphics/Color.h"

namespace engine::camera {

class WorldText : public Component {
public:
    std::string text;
    graphics::Color color = graphics::Color::White();
    float characterSize = 1.0f;  // world units per em
};

}  // namespace engine::camera
