#pragma once
// Everything a model file holds, read once and shared by every copy placed in a scene:
// meshes, materials, pictures, the node tree, skeletons and clips.

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/ClipData.h"
#include "engine/assets/MeshData.h"
#include "engine/camera/Material.h"
#include "engine/graphics/Texture.h"

namespace engine::assets {

struct ModelNode {
    std::string name;
    int parent = -1;               // parents come before their children
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1.0f};
    int mesh = -1;                 // index into Model::meshes
    int skin = -1;                 // index into Model::skins
    std::vector<int> materials;    // per mesh part: index into Model::materials, -1 the default
};

// A skeleton and which nodes are its joints (by joint index).
struct ModelSkin {
    animation::SkeletonPtr skeleton;
    std::vector<int> jointNodes;
};

struct Model {
    std::string name;
    std::vector<MeshPtr> meshes;
    // Shared by every copy: changing one of these changes all copies (a drawing makes its
    // own copy when it needs one).
    std::vector<camera::MaterialPtr> materials;
    std::vector<std::shared_ptr<const graphics::Texture>> textures;
    std::vector<ModelNode> nodes;  // parent-first
    std::vector<ModelSkin> skins;
    std::vector<animation::ClipPtr> clips;
    std::vector<int> clipSkins;    // per clip, the skin whose joints it moves (-1: none)

    std::size_t ByteSize() const;  // roughly, of the mesh data
};

using ModelPtr = std::shared_ptr<const Model>;

inline std::size_t Model::ByteSize() const {
    std::size_t n = 0;
    for (const MeshPtr& m : meshes)
        n += m->positions.size() * (sizeof(glm::vec3) * 2 + sizeof(glm::vec2) * 2 + sizeof(glm::vec4) * 2 + 8) +
             m->indices.size() * 4;
    return n;
}

}  // namespace engine::assets
