/*
 * Copies the target's rotation onto this object; without a target the rotation stays unchanged.
 */
#include "world/OrientationSynchronizer.h"

#include "engine/core/Transform.h"

namespace Tovak::Quadrel {

void OrientationSynchronizer::Copy() {
    if (targetOrientation) transform().SetRotation(targetOrientation->transform().Rotation());
}

}  // namespace Tovak::Quadrel
