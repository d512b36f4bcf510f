#include "apps/school-demo/Quit.h"

namespace demo {

namespace {
std::optional<int32_t> requested;
}

Quit::Quit() { Bind("status", status); }

void Quit::Reset() { status = 0; }

void Quit::OnEnter() {
    // The first request wins: a flow that quits twice keeps the status of the first.
    if (!requested) requested = status;
    Finish();
}

std::optional<int32_t> Quit::Requested() { return requested; }

void Quit::Clear() { requested.reset(); }

}  // namespace demo
