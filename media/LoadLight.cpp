/*
 * Waits briefly, then sets every camera's options and the baked lighting from a single reading of
 * the current quality, so that both follow the same profile.
 */
#include "media/LoadLight.h"

#include "engine/core/Log.h"
#include "engine/sdk/RendererSetup.h"
#include "media/RenderProfileSwitch.h"

void LoadLight::OnEnabled() { Load(); }

// Timed waits end with the component's routines; a disabled component alone keeps them.
void LoadLight::OnDisabled() { StopAllRoutines(); }

void LoadLight::Load() {
    if (!sceneObject().IsActive()) return;
    // Calls made within the wait each run their own Apply; all read the quality afterwards, so the
    // last to finish leaves the newest setting.
    StartRoutine(Apply());
}

engine::Routine LoadLight::Apply() {
    co_await engine::Seconds(0.1f);
    using engine::sdk::CameraRenderOptions;
    // Read after the wait, so a profile change during it still counts.
    const bool high = RenderProfileSwitch::currentQuality == QualityProfiles::High;
    for (CameraRenderOptions* options : CameraRenderOptions::All()) {
        if (high) {
            options->edgeSmoothing = engine::sdk::EdgeSmoothing::FastApproximate;
            options->smoothingQuality = engine::sdk::SmoothingQuality::Low;
            options->postEffects = true;
        } else {
            options->edgeSmoothing = engine::sdk::EdgeSmoothing::None;
            options->postEffects = false;
        }
    }
    const int32_t index = high ? lightIndexHigh : lightIndexLow;
    // Without scenarios the cameras above are switched all the same.
    if (lightMapData) {
        (void)lightMapData->SwitchTo(index);
    } else {
        engine::Log::Warning("LoadLight has no lighting scenarios to load", this);
    }
    engine::Log::Info(high ? "light index High" : "light index Low", this);
}
