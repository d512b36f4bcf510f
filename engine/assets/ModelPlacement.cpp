#include "engine/assets/ModelPlacement.h"

#include "engine/animation/Performer.h"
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
        // A performer beside the placement plays the clips the model brings, unless it was
        // given its own.
        if (auto* performer = self->sceneObject().Find<animation::Performer>(); performer && performer->clips.empty()) {
            performer->clips = (*model)->clips;
            performer->Rebind();
        }
        self->placed_ = true;
        self->finished.Invoke(true, std::string());
    });
}

}  // namespace engine::assets
