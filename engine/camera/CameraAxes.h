#pragma once
// Where virtual cameras read their input axes: one process-wide reader, asked by axis name.
// Until something else is installed it reads the engine's named axes (input::Input::Axis, the
// virtual input layer first); an app or a component on touch screens installs its own. The
// last reader installed is the one asked.

#include <functional>
#include <string_view>

namespace engine::camera {

class CameraAxes {
public:
    using Reader = std::function<float(std::string_view axis)>;

    // An empty reader puts the engine's own axes back.
    static void SetReader(Reader reader);
    static void UseEngineAxes() { SetReader(nullptr); }
    static float Value(std::string_view axis);
};

}  // namespace engine::camera
