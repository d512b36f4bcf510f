#pragma once
// Feeds the orbit view from the on-screen controls: once started it answers the views' axis
// questions, scaling the two axes that the touch controls drive (by default "Mouse X" and
// "Mouse Y", three times stronger) and passing every other axis through. The last one started
// answers; once it is gone the engine's own axes are read again.

#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace Tovak::Quadrel {

class CameraAxisInput : public engine::Component {
public:
    float TouchSensitivityX = 3;
    float TouchSensitivityY = 3;
    std::string TouchXInputMapTo = "Mouse X";
    std::string TouchYInputMapTo = "Mouse Y";

    // The value the views read for an axis while this one answers.
    float ReadAxis(std::string_view axisName) const;

protected:
    void OnFirstFrame() override;
};
ENGINE_COMPONENT(CameraAxisInput, TouchSensitivityX, TouchSensitivityY, TouchXInputMapTo, TouchYInputMapTo);

}  // namespace Tovak::Quadrel
