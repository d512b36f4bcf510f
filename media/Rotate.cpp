/*
 * Adds to its own copy of the starting angles, overwriting the transform's rotation every frame.
 */
#include "media/Rotate.h"

#include "engine/core/FrameClock.h"
#include "engine/core/Transform.h"

void Rotate::OnFirstFrame() { angle = transform().EulerAngles(); }

void Rotate::OnFrame() {
    angle.y += 100.0f * engine::FrameClock::FrameSeconds();
    transform().SetEulerAngles(angle);
}
