#pragma once
// Simple baked light on the CPU: a sun with shadows and sky light with ambient occlusion,
// written per scene into one atlas picture per lighting set (day, evening). Solids are boxes
// (the props' blocking boxes and the walls), which is all a soft, low-poly school needs.
//
// A texel holds half the light that reaches the surface (128 = the full light of an open sky
// at noon), so a drawing that multiplies the texel by two can brighten as well as darken.

#include <cstdint>
#include <string>
#include <vector>

#include "GltfWriter.h"
#include "Props.h"

namespace school_content {

struct BakeObject {
    std::string path;     // the scene object's path in its scene file
    const Model* model;   // its lightmapped meshes are baked
    glm::mat4 world;
    float texelsPerUnit = 3.0f;  // the ground and the walls carry the shadows: they get more
};

struct LightSet {
    std::string name;
    glm::vec3 towardsSun;  // unit, from the ground towards the sun
    glm::vec3 sun;         // colour × strength
    glm::vec3 sky;         // colour × strength of the open sky
};

struct BakedLightmaps {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> png;  // one per set
    std::vector<std::vector<uint32_t>> texels;  // the same, as R | G << 8 | B << 16 per texel
    struct Region {
        std::string path;
        glm::vec4 scaleOffset;  // uv2 × (x, y) + (z, w) = the atlas coordinate
    };
    std::vector<Region> regions;
};

BakedLightmaps Bake(const std::vector<BakeObject>& objects, const std::vector<Box>& worldSolids, const std::vector<LightSet>& sets);

// A world box around a box of a prop placed with `world` (its rotated corners' bounds).
Box WorldBox(const Box& local, const glm::mat4& world);

}  // namespace school_content
