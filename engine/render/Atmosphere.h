#pragma once
// The light that comes from everywhere and the haze that hides the far edge of a 3D scene:
// ambient light as a gradient from the ground's colour (surfaces facing down) to the sky's
// (facing up), and a haze that thickens linearly with distance into its colour. The first
// running one in the loaded scenes is used; without one, a soft default ambient and no haze.

#include "engine/core/Component.h"
#include "engine/core/SceneFieldReaders.h"
#include "engine/graphics/Color.h"

namespace engine::render {

class Atmosphere : public Component {
public:
    graphics::Color skyLight{0.46f, 0.52f, 0.64f, 1.0f};
    graphics::Color groundLight{0.28f, 0.25f, 0.22f, 1.0f};
    float ambientStrength = 1.0f;
    bool haze = false;
    graphics::Color hazeColor{0.78f, 0.85f, 0.95f, 1.0f};
    float hazeStart = 30.0f;  // world units from the camera
    float hazeEnd = 120.0f;
};

ENGINE_COMPONENT(Atmosphere, skyLight, groundLight, ambientStrength, haze, hazeColor, hazeStart, hazeEnd);
ENGINE_SCENE_FIELD_TYPES(graphics::Color);

}  // namespace engine::render
