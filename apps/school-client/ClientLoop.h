#pragma once

#include <functional>

namespace school {

// Runs engine frames in real time (about 60 a second) until `done` holds or `timeoutSeconds`
// have passed. Returns whether `done` held. For commands that wait on routines or requests.
bool RunFramesUntil(const std::function<bool()>& done, double timeoutSeconds);

}  // namespace school
