#include "engine/camera/CameraAxes.h"

#include <utility>

#include "engine/input/Input.h"

namespace engine::camera {

namespace {
CameraAxes::Reader& Installed() {
    static CameraAxes::Reader reader;
    return reader;
}
}  // namespace

void CameraAxes::SetReader(Reader reader) { Installed() = std::move(reader); }

float CameraAxes::Value(std::string_view axis) {
    // A copy, so a reader that installs another while it answers does not pull itself away.
    if (const Reader reader = Installed()) return reader(axis);
    return input::Input::Axis(axis);
}

}  // namespace engine::camera
