/*
 * Destroys its whole scene object on the first frame if a CustomNetManager instance exists by
 * then.
 */
#include "world/NonNetObjectDisabler.h"

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "world/CustomNetManager.h"

namespace Tovak::Quadrel {

void NonNetObjectDisabler::OnFirstFrame() {
    if (CustomNetManager::Instance()) engine::Destroy(sceneObject());
}

}  // namespace Tovak::Quadrel
