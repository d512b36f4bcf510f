#include "world/CameraAxisInput.h"

#include "engine/camera/CameraAxes.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"

namespace Tovak::Quadrel {

float CameraAxisInput::ReadAxis(std::string_view axisName) const {
    // Input::Axis reads the virtual input layer first, which is what the touch controls feed.
    const float value = engine::input::Input::Axis(axisName);
    if (axisName == TouchXInputMapTo) return value * TouchSensitivityX;
    if (axisName == TouchYInputMapTo) return value * TouchSensitivityY;
    return value;
}

void CameraAxisInput::OnFirstFrame() {
    engine::Ref<CameraAxisInput> self(this);
    engine::camera::CameraAxes::SetReader([self](std::string_view axis) {
        // Destroyed since: the engine's own axes answer instead.
        return self ? self->ReadAxis(axis) : engine::input::Input::Axis(axis);
    });
}

}  // namespace Tovak::Quadrel
