#pragma once
// Sits on the main camera and decides what it shows: every frame, after the late callbacks,
// the live viewpoints work out their views and each director takes the live one of the
// highest rank (see Viewpoint). When that changes, the camera travels from where its view
// is at that moment (mid-way through another transition too) to the new viewpoint, mixing
// position, rotation and lens over the transition's seconds; a cut jumps at once. The result
// is written onto this object's transform and onto the Camera beside it (angle, near, far).
//
// The frame that sees the change already takes its first step, so a transition of S seconds
// at frames of dt shows its last mixed frame S/dt frames in and is over on that frame.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/camera/ViewPose.h"
#include "engine/camera/Viewpoint.h"
#include "engine/core/Component.h"
#include "engine/core/SceneFieldReaders.h"
#include "engine/core/Ref.h"

namespace engine::camera {

enum class TransitionStyle {
    Cut,     // no travel
    Eased,   // slow out of the old view, slow into the new
    Linear,
};

struct TransitionSettings {
    TransitionStyle style = TransitionStyle::Eased;
    float seconds = 2;
};
ENGINE_FIELDS(TransitionSettings, style, seconds);

// A transition for a particular pair of viewpoints, by their objects' names; an empty name
// stands for any viewpoint.
struct TransitionRule {
    std::string from;
    std::string to;
    TransitionSettings settings;
};
ENGINE_FIELDS(TransitionRule, from, to, settings);

class ViewDirector : public Component {
public:
    // Late phase: after the components' late callbacks, tweens and animation.
    static constexpr int kOrder = 900;

    TransitionSettings transition;       // for pairs no rule names
    std::vector<TransitionRule> rules;   // the first that matches wins

    Viewpoint* LiveViewpoint() const { return live_.Get(); }
    // The live viewpoint the director would choose if it ran now: differs from LiveViewpoint
    // after a switch made since its last pass.
    static Viewpoint* NextViewpoint();
    bool InTransition() const { return travelling_; }
    // How far the transition has come, eased: 0 at its start, 1 at its end; 1 when none runs.
    float TransitionWeight() const;
    // The viewpoint a running transition heads to; null when none runs.
    Viewpoint* TransitionTarget() const { return travelling_ ? live_.Get() : nullptr; }
    // What the camera shows, as last written.
    const ViewPose& Shown() const { return shown_; }

    // One frame of directing; the frame loop calls it (tests needing no frame loop may too).
    void Advance(float dt);
    // The settings for a change between two viewpoints (either may be null).
    TransitionSettings SettingsFor(const Viewpoint* from, const Viewpoint* to) const;

    // Works out every live viewpoint's view, then lets every running director choose and show.
    static void RunAll(float dt);

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void Show();

    Ref<Viewpoint> live_;
    ViewPose from_;
    ViewPose shown_;
    TransitionStyle style_ = TransitionStyle::Cut;
    float elapsed_ = 0;
    float seconds_ = 0;
    bool travelling_ = false;
    bool showing_ = false;  // something has been shown yet
};
ENGINE_COMPONENT(ViewDirector, transition, rules);
ENGINE_SCENE_FIELD_TYPES(TransitionSettings, std::vector<TransitionRule>);

}  // namespace engine::camera
