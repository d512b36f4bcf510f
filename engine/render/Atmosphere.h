#pragma once
// The light that comes from everywhere and the haze that hides the far edge of a 3D scene:
// ambient light as a gradient from the ground's colour (surfaces facing down) to the sky's
// (facing up), and a linear fog. The first running one in the loaded scenes is used; without
// one, a soft default ambient and no fog.

#include "engine/core/Component.h"
#include "engine/graphics/Color.h"

namespace engine::render {

class Atmosphere : public Component {
public:
    graphics::Color skyColor{0.46f, 0.52f, 0.64f, 1.0f};
    graphics::Color groundColor{0.28f, 0.25f, 0.22f, 1.0f};
    float ambientIntensity = 1.0f;
    bool fog = false;
    graphics::Color fogColor{0.78f, 0.85f, 0.95f, 1.0f};
    float fogStart = 30.0f;  // world units from the camera
    float fogEnd = 120.0f;
};

ENGINE_COMPONENT(Atmosphere, ambientIntensity, fog, fogStart, fogEnd);

}  // namespace engine::render
