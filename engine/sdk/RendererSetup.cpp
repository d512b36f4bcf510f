/*
 * Shares ownership of the renderer settings in force and logs their names in one process-wide
 * state, next to a scene search for camera options.
 */
#include "engine/sdk/RendererSetup.h"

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

void RendererSetup::UsePipeline(PipelineSettingsPtr settings) {
    // Must come before the move, which leaves `settings` null. Putting the same settings in force
    // twice logs the name twice.
    S().changes.push_back(settings ? settings->name : std::string());
    S().pipeline = std::move(settings);
}
const PipelineSettingsPtr& RendererSetup::Pipeline() { return S().pipeline; }
const std::vector<std::string>& RendererSetup::PipelineChanges() { return S().changes; }
void RendererSetup::Reset() { S() = State(); }

std::vector<CameraRenderOptions*> CameraRenderOptions::All() { return FindAllInScenes<CameraRenderOptions>(true); }

}  // namespace engine::sdk
