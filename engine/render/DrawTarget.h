#pragma once

#include <glm/glm.hpp>

#include "engine/core/Result.h"

namespace engine::render {

// Which GL the target's context speaks. Drawing code keeps to what both have, so that a
// phone (GL ES 3.0) runs what the desktop (GL 3.3 core) runs.
enum class GlFlavour { DesktopCore, Embedded };

// Where frames are drawn: an offscreen surface, a desktop window, later a phone's screen.
// Everything platform-specific sits behind this, so the renderer never sees the platform.
class DrawTarget {
public:
    virtual ~DrawTarget() = default;
    // Makes the target's GL context current on this thread and binds its framebuffer.
    virtual Status Bind() = 0;
    // Framebuffer size in pixels.
    virtual glm::ivec2 size() const = 0;
    // Shows the drawn frame (a window swaps its buffers; offscreen there is nothing to do).
    virtual void Present() = 0;
    virtual GlFlavour flavour() const = 0;
};

}  // namespace engine::render
