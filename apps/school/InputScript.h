#pragma once
// An input timeline for headless runs, as JSON: a list of steps, each at a frame (counted from
// the first frame the screen is shown), with points in pixels from the picture's top-left corner:
//
//   [ {"frame": 2, "pointer": "down", "x": 640, "y": 400},
//     {"frame": 3, "pointer": "up",   "x": 640, "y": 400},
//     {"frame": 5, "pointer": "move", "x": 100, "y": 80},
//     {"frame": 6, "text": "Ada"},
//     {"frame": 8, "key": "enter"} ]
//
// "key" taps a key (down on its frame, up on the next) by its name ("enter", "tab", "a",
// "left shift", "escape"); "text" types text.

#include <filesystem>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/Result.h"
#include "engine/input/ScriptedDevice.h"

namespace school {

engine::Status PlayInputScript(std::string_view json, glm::ivec2 screen, engine::input::ScriptedDevice& device);
engine::Status PlayInputScriptFile(const std::filesystem::path& file, glm::ivec2 screen,
                                   engine::input::ScriptedDevice& device);

}  // namespace school
