#pragma once
// After the demo's session: a picture of each of the app's screens, drawn offscreen against the
// same learning service (the app's demo family signs in for the screens that need an account).

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace demo {

struct ScreenShot {
    std::string screen;
    std::filesystem::path file;
    std::string problem;  // empty when the picture was written
};

struct ScreenShotSettings {
    std::string serviceUrl, secret, password;
    std::filesystem::path folder;  // the pictures go here, one NAME.png per screen
    int width = 1280, height = 720;
    int frames = 45;             // frames at 60 per second once a screen is shown
    double timeoutSeconds = 60;  // for a screen to be shown
};

// One entry per screen, in the app's order; a screen that fails does not stop the others.
// Fails as a whole only when nothing can be drawn here.
engine::Result<std::vector<ScreenShot>> ShootEveryScreen(const ScreenShotSettings& settings);

}  // namespace demo
