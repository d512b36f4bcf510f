/*
 * Holds the settings that tie an object to the camera's view; SetPositionAndScale is the entry
 * that checks isEnabled and the camera, and the three methods after it expect that camera to
 * exist.
 */
#pragma once
// Places and scales an object on the 2D stage relative to the screen.

#include "engine/camera/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class Responsive : public engine::Component {
public:
    enum class ScaleType { PERCENTAGE = 0, ASPECT_RATIO = 1 };
    enum class ResponsiveMode { AWAKE = 0, UPDATE = 1 };

    ScaleType scaleType = ScaleType::ASPECT_RATIO;
    ResponsiveMode responsiveMode = ResponsiveMode::AWAKE;
    float xposfrac = 0.5f, yposfrac = 0.5f;
    float xscalefrac = 0.1f, yscalefrac = 0.1f;
    float aspectfrac = 1;
    bool doScale = true, doTranslate = true, isEnabled = true;
    // Left empty, it is filled with the primary camera on first use.
    engine::Ref<engine::camera::Camera> cam;

    void SetPositionAndScale();
    void PercentagePositioning();
    void PercentageScaling();
    void AspectRatioScaling();

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    engine::camera::Camera* Cam();
};
