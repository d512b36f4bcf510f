#pragma once
// What a model file hands to animation: a skeleton and the clips that move it. Plain data,
// shared between every copy of a model; loaders fill it, animation reads it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::animation {

struct Joint {
    std::string name;
    int parent = -1;                 // index into Skeleton::joints; parents come before children
    glm::vec3 position{0.0f};        // rest pose, relative to the parent
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1.0f};
    glm::mat4 inverseBind{1.0f};     // model space to the joint's space in the bind pose
};

struct Skeleton {
    std::vector<Joint> joints;
    int root = 0;                    // the joint whose movement is the model's root motion

    int FindJoint(std::string_view name) const {
        for (std::size_t i = 0; i < joints.size(); ++i)
            if (joints[i].name == name) return static_cast<int>(i);
        return -1;
    }
};

enum class Interpolation : uint8_t { Linear, Step };
enum class Channel : uint8_t { Position, Rotation, Scale };

// One joint's position, rotation or scale over time. Rotations are quaternions stored as
// (x, y, z, w) in `values`; positions and scales use x, y, z.
struct Curve {
    int joint = 0;
    Channel channel = Channel::Position;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;        // seconds, ascending
    std::vector<glm::vec4> values;   // one per time
};

// A named moment of a clip (a bow's launch), told to the animated object's components.
struct ClipEvent {
    float time = 0;
    std::string name;
};

struct Clip {
    std::string name;
    float duration = 0;
    std::vector<Curve> curves;
    std::vector<ClipEvent> events;   // ascending by time
};

using SkeletonPtr = std::shared_ptr<const Skeleton>;
using ClipPtr = std::shared_ptr<const Clip>;

}  // namespace engine::animation
