#pragma once

#include <functional>

namespace school {

// Runs engine frames in real time (about 60 a second) until `done` holds or `timeoutSeconds`
// have passed. Returns whether `done` held. For commands that wait on routines or requests.
bool RunFramesUntil(const std::function<bool()>& done, double timeoutSeconds);

// The same within the --timeout of the command line. On time-out it says so on stderr; the
// caller then ends, and the engine's shutdown cancels what is still waiting.
bool AwaitReply(const std::function<bool()>& done);

}  // namespace school
