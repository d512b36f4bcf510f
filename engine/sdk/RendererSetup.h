#pragma once
// How the renderer is set up, as assets the client chooses between (a cheaper and a richer
// one, for instance) and options on each camera. The renderer reads them; this stand-in keeps
// them and records which pipeline settings were put in force, for tests and diagnostics.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine::sdk {

// A named set of renderer settings, shared by whoever refers to it.
struct PipelineSettings {
    std::string name;
    float renderScale = 1;   // fraction of the screen's pixels drawn
    bool shadows = true;
    int msaaSamples = 1;
};
using PipelineSettingsPtr = std::shared_ptr<PipelineSettings>;

class RendererSetup {
public:
    // Puts the settings in force (null: the renderer's defaults).
    static void UsePipeline(PipelineSettingsPtr settings);
    static const PipelineSettingsPtr& Pipeline();
    // The names put in force, oldest first ("" for null).
    static const std::vector<std::string>& PipelineChanges();
    static void Reset();
};

enum class EdgeSmoothing { None, FastApproximate, Subpixel };
enum class SmoothingQuality { Low, Medium, High };

// Per-camera renderer options, on the camera's object.
class CameraRenderOptions : public Component {
public:
    EdgeSmoothing edgeSmoothing = EdgeSmoothing::None;
    SmoothingQuality smoothingQuality = SmoothingQuality::High;
    bool postEffects = false;

    // Every one in the loaded scenes, also on inactive objects.
    static std::vector<CameraRenderOptions*> All();
};

}  // namespace engine::sdk
