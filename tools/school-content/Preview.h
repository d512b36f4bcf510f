#pragma once
// Pictures of the made places, drawn by the tool itself on the CPU (vertex colours, the baked
// lightmaps, a sun for what is not baked), so a designer can judge the look without the game:
// `make-school-content --previews` adds previews/<place>-eye.png (a child's eye height, 1 unit)
// and previews/<place>-follow.png (where the follow camera sits, behind and above the player).

#include <cstdint>
#include <vector>

#include "GltfWriter.h"

namespace school_content {

struct PreviewItem {
    const Model* model;
    glm::mat4 world;
    // The object's light, when it is lightmapped: the atlas (RGBA rows) and where it is in it.
    const std::vector<uint32_t>* lightmap = nullptr;
    int lightmapWidth = 0, lightmapHeight = 0;
    glm::vec4 scaleOffset{0.0f};
};

std::vector<uint8_t> RenderPreview(const std::vector<PreviewItem>& items, glm::vec3 eye, glm::vec3 target, glm::vec3 towardsSun,
                                   int width, int height);

}  // namespace school_content
