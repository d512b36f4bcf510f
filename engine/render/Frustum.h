#pragma once
// The space a view sees, as six planes taken from its view-projection matrix (a camera's
// perspective or orthographic view, or the sun's shadow box), and the test of a world box
// against it. Culling tests the cached world bounds of each drawing, nothing finer.

#include <array>

#include <glm/glm.hpp>

#include "engine/assets/MeshData.h"

namespace engine::render {

class Frustum {
public:
    explicit Frustum(const glm::mat4& viewProjection);

    // False only when the box lies wholly outside one of the planes (boxes near a corner may
    // pass though unseen: drawing them costs less than a finer test).
    bool Touches(const assets::Bounds& box) const;

private:
    std::array<glm::vec4, 6> planes_;  // inside where dot(plane.xyz, p) + plane.w >= 0
};

}  // namespace engine::render
