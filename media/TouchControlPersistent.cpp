/*
 * Keeps one instance across scene loads through the static instance_.
 */
#include "media/TouchControlPersistent.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"

engine::Ref<TouchControlPersistent> TouchControlPersistent::instance_;

void TouchControlPersistent::OnCreated() {
    if (instance_ && instance_.Get() != this) {
        engine::Destroy(sceneObject());
        return;
    }
    instance_ = this;
    engine::Scenes::KeepAcrossLoads(sceneObject());
}

void TouchControlPersistent::OnDestroyed() {
    // A later copy being destroyed also comes through here and must not clear the first one's
    // reference.
    if (instance_.Get() == this) instance_.Reset();
}
