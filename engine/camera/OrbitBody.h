#pragma once
// Circles a viewpoint around its anchor, steered by two named axes: `turn` goes round (degrees
// of heading), `tilt` goes up and down through three height bands (0 the lowest band, 0.5 the
// middle one, 1 the top), each a height above the anchor and a radius around it. Heading 0
// puts the view behind the anchor on the world's -Z side; headings are in world axes, so the
// view does not swing round when the anchor turns.
//
// The anchor is followed with a lag (`catchUpSeconds`); the axes act at once. With a probe
// installed (ViewObstacles) the view is pulled in front of whatever lies between the anchor
// and it. Without a focus the view faces the anchor's probe point.

#include <cstdint>
#include <string>

#include "engine/camera/ViewBody.h"
#include "engine/camera/Viewpoint.h"

namespace engine::camera {

// One input axis driving one value of a view.
struct AxisDrive {
    std::string axis;       // asked of CameraAxes; empty: not driven
    float speed = 300;      // value change per second at an axis reading of 1
    bool invert = false;
    float value = 0;
    float min = -180;
    float max = 180;
    bool wrap = true;       // past one end comes back in at the other; otherwise held at the ends

    // Reads the axis and moves the value for `dt` seconds.
    void Advance(float dt);
    void Keep();            // the value brought back inside min..max
};
ENGINE_FIELDS(AxisDrive, axis, speed, invert, value, min, max, wrap);

struct HeightBand {
    float height = 0;  // above the anchor
    float radius = 0;  // around it
};
ENGINE_FIELDS(HeightBand, height, radius);

class OrbitBody : public ViewBody {
public:
    AxisDrive turn{"Mouse X", 300, false, 0, -180, 180, true};
    AxisDrive tilt{"Mouse Y", 2, false, 0.5f, 0, 1, false};
    HeightBand top{4.5f, 1.75f};
    HeightBand middle{2.5f, 3.0f};
    HeightBand bottom{0.4f, 1.3f};
    float catchUpSeconds = 0.3f;
    float probeHeight = 1.0f;   // the probe starts this far above the anchor (out of the floor)
    float probeRadius = 0.2f;   // at least; grown to keep the near plane clear
    int32_t obstacleLayers = ~0;

    // Offset from the anchor for a heading (degrees) and a tilt value (0..1).
    glm::vec3 OffsetAt(float heading, float tiltValue) const;
    bool Place(const Viewpoint& view, float dt, bool settle, ViewPose& pose) override;

private:
    glm::vec3 followed_{0};  // the anchor's position as the view has caught up with it
};
ENGINE_COMPONENT(OrbitBody, turn, tilt, top, middle, bottom, catchUpSeconds, probeHeight, probeRadius, obstacleLayers);
ENGINE_SCENE_FIELD_TYPES(AxisDrive, HeightBand);

}  // namespace engine::camera
