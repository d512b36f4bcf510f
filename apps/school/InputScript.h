#pragma once
// An input script for headless runs: what a user would do, one step a line, played frame by
// frame once the run's first screen is shown. A step waits, or acts on the frame it is reached
// and lets one frame pass:
//
//   # the demo family's picker, then Ada's home
//   wait until screen students within 30
//   click "screen students/student 1"       an element by its path (its centre) ...
//   click 640 400                           ... or a point, in pixels from the top-left corner
//   down 100 80 / move 120 80 / up 140 80   the pointer by parts (points or elements)
//   type Ada                                the rest of the line is typed
//   key enter                               a key by name (see KeyNames)
//   wait 10                                 frames
//   wait until element "screen home/memory" within 5
//   shot home.png                           the frame drawn now, as PNG
//
// Waits give up after their "within" seconds (10 when not said). A script in the older JSON
// form (a list of {"frame": N, "pointer"/"key"/"text": ...}) is read too.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Result.h"
#include "engine/input/Key.h"

namespace school {

struct ScriptStep {
    enum class Kind { Wait, UntilScreen, UntilElement, Click, Down, Up, Move, Key, Text, Shot };
    Kind kind = Kind::Wait;
    int line = 0;                // in the script's file, from 1
    int frames = 0;              // Wait
    double within = 10;          // UntilScreen, UntilElement: seconds
    std::string text;            // a screen, an element's path, typed text or a file
    glm::vec2 point{0};          // pixels from the top-left corner, when `text` names no element
    engine::input::Key key = engine::input::Key::None;
};

// Every step is checked here: a bad script fails before anything runs, with its line.
engine::Result<std::vector<ScriptStep>> ParseInputScript(std::string_view text);
engine::Result<std::vector<ScriptStep>> ReadInputScript(const std::filesystem::path& file);

// The key names a script may use, for --help.
std::string KeyNames();

}  // namespace school
