#pragma once

#include "engine/camera/ViewPose.h"
#include "engine/core/Component.h"

namespace engine::camera {

class Viewpoint;

// Places a viewpoint each frame. Lives on the viewpoint's object.
class ViewBody : public Component {
public:
    // Writes this frame's position into `pose` (its lens is already the viewpoint's) and,
    // when it decides the rotation as well, that too, returning true. `settle` asks for no lag.
    virtual bool Place(const Viewpoint& view, float dt, bool settle, ViewPose& pose) = 0;
};

}  // namespace engine::camera
