/*
 * Picks the primary camera and converts points between world, viewport and screen space. The
 * conversions go through the viewport in both directions, and ViewHalfExtent supplies the size of
 * the view that world and viewport points are scaled by. All cameras share one screen size, so
 * changing it affects each camera without a fixed aspect.
 */
#include "engine/camera/Camera.h"

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"

namespace engine::camera {

namespace {
glm::ivec2& Screen() {
    static glm::ivec2 size{1280, 720};
    return size;
}
}  // namespace

// Sizes below 1 become 1, so a minimised window cannot put a zero into the divisions by screen
// size.
void Camera::SetScreenSize(int width, int height) { Screen() = {width > 0 ? width : 1, height > 0 ? height : 1}; }

glm::ivec2 Camera::ScreenSize() { return Screen(); }

Camera* Camera::Primary() {
    Camera* best = nullptr;
    for (SceneObject* o : SceneObject::FindAllTagged("MainCamera")) {
        // The strict comparison keeps the first camera found when draw orders are equal.
        for (Camera* c : o->FindAll<Camera>())
            if (c->IsRunning() && (!best || c->drawOrder < best->drawOrder)) best = c;
    }
    return best;
}

// A viewport of half the width on a 1280 × 720 screen gives 640 / 720, about 0.89. An empty
// viewport falls back to 1.
float Camera::Aspect() const {
    if (fixedAspect && *fixedAspect > 0) return *fixedAspect;
    const glm::ivec2 s = Screen();
    const float w = viewport.width * static_cast<float>(s.x);
    const float h = viewport.height * static_cast<float>(s.y);
    return h > 0 && w > 0 ? w / h : 1.0f;
}

// For a 60 degree view at distance 10, half the height is tan(30°) × 10, about 5.77. An
// orthographic view ignores the distance.
glm::vec2 Camera::ViewHalfExtent(float distance) const {
    const float halfY = projection == Projection::Orthographic
                            ? halfHeight
                            : std::tan(glm::radians(verticalAngle) / 2) * distance;
    return {halfY * Aspect(), halfY};
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    const glm::mat4 pose = glm::translate(glm::mat4(1), t.Position()) * glm::mat4_cast(t.Rotation());
    // OpenGL looks down -Z; the engine's cameras look along +Z.
    return glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(pose);
}

glm::mat4 Camera::ProjectionMatrix() const {
    if (projection == Projection::Orthographic) {
        const glm::vec2 e = ViewHalfExtent(1);
        return glm::ortho(-e.x, e.x, -e.y, e.y, nearDistance, farDistance);
    }
    return glm::perspective(glm::radians(verticalAngle), Aspect(), nearDistance, farDistance);
}

glm::vec3 Camera::ViewportFromWorld(const glm::vec3& world) const {
    const Transform& t = transform();
    const glm::vec3 local = glm::inverse(t.Rotation()) * (world - t.Position());
    const float depth = local.z;
    const glm::vec2 e = ViewHalfExtent(projection == Projection::Orthographic ? 1.0f : depth);
    // In perspective the view shrinks to a point at depth 0; the centre is returned instead of
    // dividing by zero.
    if (e.x == 0 || e.y == 0) return {0.5f, 0.5f, depth};
    return {0.5f + local.x / (2 * e.x), 0.5f + local.y / (2 * e.y), depth};
}

// Undoes ViewportFromWorld at the depth in z: (0.5, 0.5, 10) is the point 10 units straight ahead.
glm::vec3 Camera::WorldFromViewport(const glm::vec3& v) const {
    const Transform& t = transform();
    const float depth = v.z;
    const glm::vec2 e = ViewHalfExtent(projection == Projection::Orthographic ? 1.0f : depth);
    const glm::vec3 local((v.x - 0.5f) * 2 * e.x, (v.y - 0.5f) * 2 * e.y, depth);
    return t.Position() + t.Rotation() * local;
}

glm::vec3 Camera::ViewportFromScreen(const glm::vec3& s) const {
    const glm::vec2 size(Screen());
    const float w = viewport.width * size.x, h = viewport.height * size.y;
    // With the viewport on the right half of a 1280 wide screen, pixel 960 gives (960 - 640) / 640
    // = 0.5.
    return {w > 0 ? (s.x - viewport.x * size.x) / w : 0.0f, h > 0 ? (s.y - viewport.y * size.y) / h : 0.0f, s.z};
}

glm::vec3 Camera::ScreenFromViewport(const glm::vec3& v) const {
    const glm::vec2 size(Screen());
    return {(viewport.x + v.x * viewport.width) * size.x, (viewport.y + v.y * viewport.height) * size.y, v.z};
}

glm::vec3 Camera::ScreenFromWorld(const glm::vec3& world) const { return ScreenFromViewport(ViewportFromWorld(world)); }

glm::vec3 Camera::WorldFromScreen(const glm::vec3& screen) const { return WorldFromViewport(ViewportFromScreen(screen)); }

Ray Camera::RayFromScreen(const glm::vec2& screen) const {
    const glm::vec3 onNear = WorldFromScreen({screen, nearDistance});
    // Orthographic rays are parallel, so only their origins differ. Perspective rays fan out from
    // the camera's position.
    if (projection == Projection::Orthographic) return {onNear, transform().Forward()};
    const glm::vec3 d = onNear - transform().Position();
    const float len = glm::length(d);
    // With a near distance of 0 the perspective origin is the camera's own position, which leaves
    // no direction to normalise, so forward is used.
    return {onNear, len > 0 ? d / len : transform().Forward()};
}

}  // namespace engine::camera
