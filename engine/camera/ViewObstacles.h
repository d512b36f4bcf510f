#pragma once
// Keeps views out of walls. The camera library cannot see the world's solid shapes itself, so
// it asks a probe that the app installs (the physics module's sphere cast): "a ball of this
// radius moving from here along this direction, how far does it get before it touches
// something on these layers?". Without a probe nothing is in the way.

#include <cstdint>
#include <functional>
#include <optional>

#include <glm/glm.hpp>

#include "engine/camera/ViewPose.h"

namespace engine::camera {

struct ProbeQuery {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1};  // unit length
    float distance = 0;            // how far the ball travels at most
    float radius = 0;
    int32_t layers = ~0;           // layer mask: bit n for layer n
};

class ViewObstacles {
public:
    // The distance the ball's centre travelled before touching, or nothing when the way is clear.
    using Probe = std::function<std::optional<float>(const ProbeQuery&)>;

    static void SetProbe(Probe probe);  // an empty probe removes it
    static bool HasProbe();

    // The point nearest `wanted` on the way from `pivot` that a ball of `radius` reaches
    // without touching anything: `wanted` itself when the way is clear or there is no probe.
    static glm::vec3 ClearPoint(const glm::vec3& pivot, const glm::vec3& wanted, float radius, int32_t layers);

    // The radius a view's ball needs so that no corner of its near plane reaches further
    // than the ball does (at the screen's current shape).
    static float NearPlaneRadius(const Lens& lens);
};

}  // namespace engine::camera
