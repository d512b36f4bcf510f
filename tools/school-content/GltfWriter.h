#pragma once
// A small model description (nodes, meshes, one skin, clips) and its writing as binary glTF
// 2.0 through tinygltf. Writing is deterministic: the same model gives the same bytes.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Mesh.h"

namespace school_content {

struct ModelNode {
    std::string name;
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    int mesh = -1;
    bool skinned = false;  // the mesh is drawn with the model's skin
    bool hidden = false;   // made switched off (written as the node's extras {"hidden": true})
    std::vector<int> children;
};

struct ModelMesh {
    std::string name;
    Mesh mesh;
    bool skinned = false;
    bool lightmapped = false;  // static geometry: carries the lightmap atlas as TEXCOORD_1
};

struct ClipEvent {
    float time = 0;
    std::string name;
};

struct ClipChannel {
    int node = 0;
    enum Path { Translation, Rotation, Scale } path = Rotation;
    std::vector<float> times;
    std::vector<glm::vec4> values;  // xyz for translation and scale; xyzw for rotations
    bool step = false;
};

struct Clip {
    std::string name;
    std::vector<ClipChannel> channels;
    std::vector<ClipEvent> events;
    bool loop = false;
    bool rootMotion = false;
    std::string blendGroup;   // clips meant to be blended together ("locomotion")
    glm::vec2 blendPosition{0.0f};  // where in the group: (turn, forward)
};

struct Model {
    std::string name;
    std::vector<ModelNode> nodes;
    std::vector<ModelMesh> meshes;
    std::vector<int> roots;
    std::vector<int> joints;             // the skin's joints, parents first; empty: no skin
    std::vector<glm::mat4> inverseBind;  // one per joint
    std::vector<Clip> clips;

    int AddNode(ModelNode node, int parent = -1);
    int AddMesh(ModelMesh mesh);
};

// The bytes of a .glb file; empty with `error` set when tinygltf could not write it.
std::vector<uint8_t> WriteGlb(const Model& model, std::string* error);

// The world matrix of each node at rest (for inverse bind matrices and bakes).
std::vector<glm::mat4> RestWorldMatrices(const Model& model);

}  // namespace school_content
