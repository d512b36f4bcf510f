#pragma once
// The one directional light of a 3D scene: it shines along its object's forward axis (+Z)
// and, when it casts shadows, keeps a shadow map around the drawing camera. The first
// running sun found in the loaded scenes lights them.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/SceneFieldReaders.h"
#include "engine/graphics/Color.h"

namespace engine::render {

class Sunlight : public Component {
public:
    graphics::Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float strength = 0.85f;
    bool castsShadows = true;
    float shadowDarkness = 0.75f;  // 1: no sunlight in shadow; 0: shadows invisible
    float shadowReach = 40.0f;     // shadows are kept this far from the camera
    int32_t shadowMapSize = 2048;  // texels across the shadow map
    float shadowOffset = 0.0015f;  // in the shadow map's depth, against surfaces shadowing themselves
};

ENGINE_COMPONENT(Sunlight, color, strength, castsShadows, shadowDarkness, shadowReach, shadowMapSize, shadowOffset);
ENGINE_SCENE_FIELD_TYPES(graphics::Color);

}  // namespace engine::render
