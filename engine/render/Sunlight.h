#pragma once
// The one directional light of a 3D scene: it shines along its object's forward axis (+Z)
// and, when it casts shadows, keeps a shadow map around the drawing camera. The first
// running sun found in the loaded scenes lights them.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/graphics/Color.h"

namespace engine::render {

class Sunlight : public Component {
public:
    graphics::Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 0.85f;
    bool castShadows = true;
    float shadowStrength = 0.75f;   // 1: no sunlight in shadow; 0: shadows invisible
    float shadowDistance = 40.0f;   // shadows are kept this far from the camera
    int32_t shadowResolution = 2048;
    float shadowBias = 0.0015f;     // in the shadow map's depth, against surfaces shadowing themselves
};

ENGINE_COMPONENT(Sunlight, intensity, castShadows, shadowStrength, shadowDistance, shadowResolution, shadowBias);

}  // namespace engine::render
