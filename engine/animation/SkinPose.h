#pragma once
// The meeting point of animation and drawing for a skinned model: animation writes the
// palette, the skinned mesh drawing on the same object reads it. Model loading puts one on
// every object that carries a skin.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/animation/ClipData.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine::animation {

class SkinPose : public Component {
public:
    SkeletonPtr skeleton;
    // One matrix per joint: from the bind pose to the current pose, in the space of this
    // object (the joint's pose relative to this object times its inverse bind matrix).
    // Empty: the mesh is drawn in its bind pose.
    std::vector<glm::mat4> palette;
    // Grows each time the palette is written, so drawing uploads it only when it changed.
    uint64_t version = 0;
    // The scene objects made for the joints, by joint index (things held in a hand hang
    // below them); animation keeps their poses current.
    std::vector<Ref<Transform>> jointObjects;
};

}  // namespace engine::animation
