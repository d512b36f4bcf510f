#pragma once
// A view of the world onto (part of) the screen. The camera looks along its object's forward
// axis (+Z) with its up axis up; its object's scale plays no part.
//
// Points on the screen are in pixels from the bottom-left corner, with z the distance in
// front of the camera along its forward axis (world units). Viewport points run 0..1 across
// the camera's own part of the screen. The screen's size is set by the app (the window, or
// the size of a headless render); it is 1280 × 720 until then.

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/SceneFieldReaders.h"
#include "engine/graphics/Color.h"

namespace engine::camera {

enum class Projection { Perspective, Orthographic };

// A part of the screen in fractions of it: (0, 0, 1, 1) is all of it.
struct ViewportRect {
    float x = 0, y = 0, width = 1, height = 1;
    friend bool operator==(const ViewportRect&, const ViewportRect&) = default;
};

// What a camera wipes in its part of the screen before it draws.
enum class ScreenWipe : uint8_t {
    ColourAndDepth,  // its background (or the renderer's clear colour) and depth
    DepthOnly,       // keeps what cameras before it drew, draws over it
    Nothing,
};

struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1};  // unit length
    glm::vec3 At(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    Projection projection = Projection::Perspective;
    float verticalAngle = 60;   // degrees from the bottom to the top of the view (perspective)
    float halfHeight = 5;       // world units from the centre to the top of the view (orthographic)
    float nearDistance = 0.3f;
    float farDistance = 1000;
    ViewportRect viewport;
    float drawOrder = 0;        // cameras draw from the lowest order up
    std::optional<float> fixedAspect;  // width ÷ height; otherwise the viewport's pixel shape
    ScreenWipe wipe = ScreenWipe::ColourAndDepth;
    std::optional<graphics::Color> background;  // none: the renderer's clear colour
    // Objects on layer n are drawn when bit n is set (layers 0..31).
    uint32_t seenLayers = 0xFFFFFFFFu;
    bool Sees(int layer) const { return layer >= 0 && layer < 32 && (seenLayers >> layer & 1u) != 0; }

    // The enabled camera on an active object tagged "MainCamera", lowest draw order first;
    // null when there is none.
    static Camera* Primary();
    static void SetScreenSize(int width, int height);
    static glm::ivec2 ScreenSize();

    float Aspect() const;
    glm::mat4 ViewMatrix() const;        // world to the camera's space (OpenGL's axes)
    glm::mat4 ProjectionMatrix() const;  // OpenGL clip space

    glm::vec3 ScreenFromWorld(const glm::vec3& world) const;
    glm::vec3 WorldFromScreen(const glm::vec3& screen) const;
    glm::vec3 ViewportFromWorld(const glm::vec3& world) const;
    glm::vec3 WorldFromViewport(const glm::vec3& viewportPoint) const;
    glm::vec3 ViewportFromScreen(const glm::vec3& screen) const;
    glm::vec3 ScreenFromViewport(const glm::vec3& viewportPoint) const;
    // From the near plane through the screen point, away from the camera.
    Ray RayFromScreen(const glm::vec2& screen) const;

private:
    glm::vec2 ViewHalfExtent(float distance) const;  // half width and height of the view at a distance
};

ENGINE_COMPONENT(Camera, verticalAngle, halfHeight, nearDistance, farDistance, drawOrder, background, seenLayers);
ENGINE_SCENE_FIELD_TYPES(graphics::Color, std::optional<graphics::Color>);

}  // namespace engine::camera
