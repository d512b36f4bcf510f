#include "engine/render/SkinnedMeshDrawing.h"

#include <bit>

#include <glm/glm.hpp>

#include "engine/core/SceneObject.h"

namespace engine::render {

std::uint64_t SkinnedMeshDrawing::LocalBoundsStamp() const {
    const animation::SkinPose* p = pose();
    // The version says when the palette was written; the margin may change too.
    const std::uint64_t version = p ? p->version + 1 : 0;
    return (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(boundsMargin)) << 40) ^ version;
}

assets::Bounds SkinnedMeshDrawing::LocalBounds() const {
    assets::Bounds box;
    const animation::SkinPose* p = pose();
    const glm::vec3 margin(boundsMargin);
    if (p && p->skeleton && !p->palette.empty()) {
        // A joint's place: its palette matrix undoes the inverse bind, so palette × bind
        // matrix is the joint's pose in this object's space.
        const auto& joints = p->skeleton->joints;
        const std::size_t n = std::min(joints.size(), p->palette.size());
        for (std::size_t j = 0; j < n; ++j) {
            const glm::mat4 at = p->palette[j] * glm::inverse(joints[j].inverseBind);
            box.Add(glm::vec3(at[3]));
        }
    }
    if (box.empty) {
        if (!mesh || mesh->bounds.empty) return box;
        box = mesh->bounds;
    }
    box.Add(box.min - margin);
    box.Add(box.max + margin);
    return box;
}

}  // namespace engine::render
