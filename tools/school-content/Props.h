#pragma once
// The school's furniture and game props. Each is one model file with, beside it, the boxes
// that stand for it in the world: what blocks walking, what the light bake sees as solid.

#include <string>
#include <vector>

#include "GltfWriter.h"

namespace school_content {

struct Box {
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
};

struct Prop {
    std::string file;          // "models/props/tree.glb"
    Model model;
    std::vector<Box> solids;   // in the prop's own space
    bool lightmapped = true;   // static: placed once and never moved
};

// Ring radii of the archery target, innermost first; each ring's outer edge.
struct TargetRings {
    float yellow = 0.12f, red = 0.24f, blue = 0.36f, black = 0.48f, white = 0.6f;
};
extern const TargetRings kTargetRings;
// The target's face is this far in front of its origin (+Z), centre this high.
inline constexpr float kTargetFaceZ = 0.09f;
inline constexpr float kTargetCentreHeight = 1.3f;

// A prop by kind and colour name ("tree", "sign" + "Sky", ...); null for an unknown kind.
const Prop* PropFor(const std::string& kind, const std::string& color);
// Every prop asked for so far, in the order first asked (for writing).
std::vector<const Prop*> AllProps();

}  // namespace school_content
