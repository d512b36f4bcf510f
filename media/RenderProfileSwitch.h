#pragma once
// Switches the graphics profile for the whole process (bound to UI controls) and has the
// scene's LoadLight apply it to the cameras and the lighting.

#include "engine/core/Component.h"
#include "engine/sdk/RendererSetup.h"
#include "media/QualityProfiles.h"

class RenderProfileSwitch : public engine::Component {
public:
    engine::sdk::PipelineSettingsPtr lowAsset;
    engine::sdk::PipelineSettingsPtr hightAsset;
    static QualityProfiles currentQuality;

    void HighQuality();
    void LowQuality();
    void changeQuality(QualityProfiles quality);
};
