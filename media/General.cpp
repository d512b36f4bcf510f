/*
 * Holds one General for the process, claimed on the first frame.
 */
#include "media/General.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"

engine::Ref<General> General::instance;
int32_t General::MusicFlag = 0;

void General::OnFirstFrame() {
    if (instance && instance.Get() != this) {
        engine::Destroy(sceneObject());
        return;
    }
    instance = this;
    engine::Scenes::KeepAcrossLoads(sceneObject());
}

void General::OnDestroyed() {
    // A discarded copy also ends here and must not clear the survivor's reference.
    if (instance.Get() == this) instance = nullptr;
}
