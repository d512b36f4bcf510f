/*
 * Turns fractions of the screen into a world position and scale, on the first frame or on each
 * frame, through SetPositionAndScale, which makes sure of a camera before the other steps use it.
 */
#include "minigames/Responsive.h"

engine::camera::Camera* Responsive::Cam() {
    if (!cam) cam = engine::camera::Camera::Primary();
    return cam.Get();
}

void Responsive::OnFirstFrame() {
    if (responsiveMode == ResponsiveMode::AWAKE) SetPositionAndScale();
}

void Responsive::OnFrame() {
    if (responsiveMode == ResponsiveMode::UPDATE) SetPositionAndScale();
}

void Responsive::SetPositionAndScale() {
    if (!isEnabled || !Cam()) return;
    if (doTranslate) PercentagePositioning();
    if (doScale) {
        if (scaleType == ScaleType::PERCENTAGE) PercentageScaling();
        else AspectRatioScaling();
    }
}

void Responsive::PercentagePositioning() {
    const glm::ivec2 screen = engine::camera::Camera::ScreenSize();
    const float depth = transform().Position().z - Cam()->transform().Position().z;
    // On a screen 800 wide, an xposfrac of 0.5 gives x 400, turned into world space at the
    // object's own depth.
    glm::vec3 world = Cam()->WorldFromScreen({xposfrac * float(screen.x), yposfrac * float(screen.y), depth});
    world.z = transform().Position().z;
    transform().SetPosition(world);
}

void Responsive::PercentageScaling() {
    const glm::ivec2 screen = engine::camera::Camera::ScreenSize();
    // This depth reaches the plane z = 0: a camera at z -10 gives 10. If the corner lies at x 8,
    // an xscalefrac of 0.1 gives a scale of 0.8.
    const glm::vec3 corner = Cam()->WorldFromScreen({float(screen.x), float(screen.y), -Cam()->transform().Position().z});
    const glm::vec3 scale = transform().LocalScale();
    transform().SetLocalScale({corner.x * xscalefrac, corner.y * yscalefrac, scale.z});
}

void Responsive::AspectRatioScaling() {
    const float s = Cam()->Aspect() * aspectfrac;
    transform().SetLocalScale({s, s, s});
}
