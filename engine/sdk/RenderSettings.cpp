/*
 * Keeps the pipeline settings in force in one process-wide state, with a log of the names put in
 * force, and looks up the camera options in the scenes.
 */
#include "engine/sdk/RenderSettings.h"

namespace engine::sdk {

namespace {
struct State {
    PipelineSettingsPtr pipeline;
    std::vector<std::string> changes;
};
State& S() {
    static State* s = new State();
    return *s;
}
}  // namespace

void RenderSettings::UsePipeline(PipelineSettingsPtr settings) {
    // The name is read before the move below empties the pointer, and copied, so renaming the
    // settings later leaves the log as it was.
    S().changes.push_back(settings ? settings->name : std::string());
    S().pipeline = std::move(settings);
}
const PipelineSettingsPtr& RenderSettings::Pipeline() { return S().pipeline; }
const std::vector<std::string>& RenderSettings::PipelineChanges() { return S().changes; }
void RenderSettings::Reset() { S() = State(); }

std::vector<CameraRenderOptions*> CameraRenderOptions::All() { return FindAllInScenes<CameraRenderOptions>(true); }

}  // namespace engine::sdk
