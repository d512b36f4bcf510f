/*
 * HighQuality and LowQuality record the choice in the shared currentQuality before changeQuality
 * installs the matching pipeline and reloads the light. Calling changeQuality directly leaves
 * currentQuality as it was.
 */
#include "media/RenderProfileSwitch.h"

#include "engine/core/SceneObject.h"
#include "media/LoadLight.h"

QualityProfiles RenderProfileSwitch::currentQuality = QualityProfiles::Low;

void RenderProfileSwitch::HighQuality() {
    currentQuality = QualityProfiles::High;
    changeQuality(currentQuality);
}

void RenderProfileSwitch::LowQuality() {
    currentQuality = QualityProfiles::Low;
    changeQuality(currentQuality);
}

void RenderProfileSwitch::changeQuality(QualityProfiles quality) {
    engine::sdk::RendererSetup::UsePipeline(quality == QualityProfiles::High ? hightAsset : lowAsset);
    if (auto* light = engine::FindInScenes<LoadLight>()) light->Load();
}
