#include "engine/assets/ModelPlacement.h"

#include "engine/assets/ModelLoader.h"
#include "engine/assets/ModelObjects.h"
#include "engine/core/Log.h"

namespace engine::assets {

void ModelPlacement::OnFirstFrame() {
    if (path.empty()) return;
    Ref<ModelPlacement> self(this);
    ModelLoader::Load(path, [self](const Result<ModelPtr>& model) {
        if (!self) return;  // gone while the file loaded
        if (!model) {
            Log::Error("model placement: " + model.error(), &self->sceneObject());
            self->finished.Invoke(false, model.error());
            return;
        }
        MakeModelObjects(*model, &self->transform());
        self->placed_ = true;
        self->finished.Invoke(true, std::string());
    });
}

}  // namespace engine::assets
