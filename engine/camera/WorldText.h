#pragma once
// Text placed in the world at its object (a letter on a board tile, a label over a door), in
// the world's units; the renderer draws it facing its object's forward axis, or turned to
// face the camera that draws it when `faceCamera` is set (a name over a player's head).

#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneFieldReaders.h"
#include "engine/graphics/Color.h"

namespace engine::camera {

class WorldText : public Component {
public:
    std::string text;
    graphics::Color color = graphics::Color::White();
    float characterSize = 1.0f;  // world units per em
    bool faceCamera = false;
    bool bold = false;
    // Hidden behind the surfaces in front of it (a sign); off, it shows through (a name label).
    bool depthTested = true;
};

ENGINE_COMPONENT(WorldText, text, color, characterSize, faceCamera, bold, depthTested);
ENGINE_SCENE_FIELD_TYPES(graphics::Color);

}  // namespace engine::camera
