/*
 * Stops a view short of solid shapes by asking one probe shared by the whole program. SetProbe
 * installs it, ClearPoint turns a pivot and a wanted point into a query for it, and
 * NearPlaneRadius works out a ball size from the lens and the screen's shape.
 */
#include "engine/camera/ViewObstacles.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/camera/Camera.h"

namespace engine::camera {

namespace {
ViewObstacles::Probe& Installed() {
    static ViewObstacles::Probe probe;
    return probe;
}
}  // namespace

void ViewObstacles::SetProbe(Probe probe) { Installed() = std::move(probe); }

bool ViewObstacles::HasProbe() { return static_cast<bool>(Installed()); }

glm::vec3 ViewObstacles::ClearPoint(const glm::vec3& pivot, const glm::vec3& wanted, float radius, int32_t layers) {
    const Probe probe = Installed();
    const glm::vec3 way = wanted - pivot;
    const float length = glm::length(way);
    // The negated test also catches a NaN length, and it keeps the division below away from zero.
    if (!probe || !(length > 1e-5f)) return wanted;
    const ProbeQuery query{pivot, way / length, length, std::max(radius, 0.0f), layers};
    const std::optional<float> hit = probe(query);
    if (!hit || !(*hit < length)) return wanted;
    return pivot + query.direction * std::max(*hit, 0.0f);
}

float ViewObstacles::NearPlaneRadius(const Lens& lens) {
    const glm::ivec2 screen = Camera::ScreenSize();
    const float aspect = screen.y > 0 ? static_cast<float>(screen.x) / static_cast<float>(screen.y) : 1.0f;
    const float halfHeight = lens.nearDistance * std::tan(glm::radians(std::clamp(lens.verticalAngle, 1.0f, 179.0f)) * 0.5f);
    const float halfWidth = halfHeight * aspect;
    // This is the distance from the eye to a near-plane corner, by Pythagoras in three dimensions.
    return std::sqrt(halfHeight * halfHeight + halfWidth * halfWidth + lens.nearDistance * lens.nearDistance);
}

}  // namespace engine::camera
